// A small program that the tests start: each argument pair is one action.
//   exit N          end with exit code N
//   sleep MS        sleep MS milliseconds
//   write FILE TEXT write TEXT to FILE
//   args FILE       write every argument, one per line, to FILE
//   await FILE      go on once FILE exists (a minute at most): the test decides when
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string action = argv[i];
    if (action == "exit" && i + 1 < argc) return std::atoi(argv[++i]);
    if (action == "sleep" && i + 1 < argc) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[++i])));
    } else if (action == "write" && i + 2 < argc) {
      std::ofstream(argv[i + 1], std::ios::binary) << argv[i + 2];
      i += 2;
    } else if (action == "await" && i + 1 < argc) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!std::filesystem::exists(argv[i + 1]) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ++i;
    } else if (action == "args" && i + 1 < argc) {
      std::ofstream out(argv[++i], std::ios::binary);
      for (int k = 0; k < argc; ++k) out << argv[k] << "\n";
    }
  }
  return 0;
}
