// Stands in for the second Upvex that an online integration run starts: it records its
// arguments, one per line, in the file ZUV_STAND_IN_UPVEX_RECORD names, and, when
// ZUV_STAND_IN_UPVEX_RESULT names a file, writes ZUV_STAND_IN_UPVEX_RESULT_TEXT there after
// ZUV_STAND_IN_UPVEX_DELAY_MS milliseconds, as the online rater's side does. Files are
// written whole under a temporary name and renamed, so a reader never sees half a file;
// unless ZUV_STAND_IN_UPVEX_SLOW_WRITE_MS is set: then the result file is written in place in
// five pieces with that pause between them, as a careless writer does. It ends with the exit
// code ZUV_STAND_IN_UPVEX_EXIT_CODE (0 without), as a sender that failed.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void WriteWhole(const std::string& path, const std::string& text) {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(path).parent_path());
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
  }
  fs::rename(temporary, path);
}

}  // namespace

// In place, piece by piece: a reader polling meanwhile sees the file grow.
void WriteSlowly(const std::string& path, const std::string& text, long pauseMs) {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::size_t piece = text.size() / 5 + 1;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    out << text.substr(at, piece) << std::flush;
  }
}

int main(int argc, char** argv) {
  const std::string record = EnvValue("ZUV_STAND_IN_UPVEX_RECORD");
  if (!record.empty()) {
    std::string lines;
    for (int i = 0; i < argc; ++i) lines += std::string(argv[i]) + "\n";
    WriteWhole(record, lines);
  }
  const std::string result = EnvValue("ZUV_STAND_IN_UPVEX_RESULT");
  if (!result.empty()) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::atol(EnvValue("ZUV_STAND_IN_UPVEX_DELAY_MS").c_str())));
    const long slowMs = std::atol(EnvValue("ZUV_STAND_IN_UPVEX_SLOW_WRITE_MS").c_str());
    if (slowMs > 0) WriteSlowly(result, EnvValue("ZUV_STAND_IN_UPVEX_RESULT_TEXT"), slowMs);
    else WriteWhole(result, EnvValue("ZUV_STAND_IN_UPVEX_RESULT_TEXT"));
  }
  return std::atoi(EnvValue("ZUV_STAND_IN_UPVEX_EXIT_CODE").c_str());
}
