// Stands in for Quorin.exe beside the launcher in the tests: after a short pause (so that a
// launcher that does not wait ends first) it writes its arguments, one per line, to
// "quorin_args.txt" in its own folder and ends with exit code 7.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string self = argc > 0 ? argv[0] : "";
  const std::size_t slash = self.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
  std::ofstream out(folder + "quorin_args.txt", std::ios::binary);
  for (int i = 0; i < argc; ++i) out << argv[i] << "\n";
  return 7;
}
