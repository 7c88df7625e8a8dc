#include "platform/version_info.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/paths.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using testsupport::TempDir;

constexpr const char* kUs = "040904E4";

// Put together here so that this test's own binary holds the marker only in its real block.
std::string Marker() { return std::string("\x01ZUV-VER") + "SION-BLOCK\x01"; }

// Four dot-separated numbers, as "1.0.0.0".
bool IsFourPartVersion(const std::string& text) {
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
    ++parts;
    if (dot == std::string::npos) return parts == 4;
    start = dot + 1;
  }
}

std::string Block(const std::string& translation) {
  using namespace std::string_literals;
  return Marker() + translation + "\0"s + "CompanyName\0Maker\0"s + "FileVersion\0009.8.7.6\0"s +
         "\0"s;
}

TEST(ReadVersionValue, ReadsTheBlockOfThisProgram) {
  for (const std::string& file : {std::string("/proc/self/exe"), ProgramPath()}) {
    std::string version = ReadVersionValue(file, kUs, "FileVersion");
    EXPECT_TRUE(IsFourPartVersion(version)) << file << ": " << version;
    EXPECT_EQ(ReadVersionValue(file, kUs, "FileDescription"), "platform_tests") << file;
    EXPECT_EQ(ReadVersionValue(file, kUs, "CompanyName"), "Harwelt Software") << file;
  }
}

TEST(ReadVersionValue, FindsABlockDeepInALargeFile) {
  TempDir dir;
  std::string bytes(3 * 1024 * 1024, 'x');
  bytes += Marker() + "broken";  // a stray marker without a block
  bytes += Block(kUs);
  bytes += std::string(1000, '\0');
  std::string file = dir.Write("big.bin", bytes);
  EXPECT_EQ(ReadVersionValue(file, kUs, "FileVersion"), "9.8.7.6");
  EXPECT_EQ(ReadVersionValue(file, kUs, "companyname"), "Maker");
}

TEST(ReadVersionValue, AnswersEmptyTextWithoutThatValue) {
  TempDir dir;
  std::string block = Block(kUs);
  struct Case {
    const char* name;
    std::string bytes;
    const char* key;
  };
  const Case cases[] = {
      {"no block", "just some bytes\0\0 without a block", "FileVersion"},
      {"empty file", "", "FileVersion"},
      {"other translation", Block("040704B0"), "FileVersion"},
      {"unknown key", block, "Comments"},
      {"truncated block", block.substr(0, block.size() - 6), "FileVersion"},
      {"marker at the end", "abc" + Marker(), "FileVersion"},
  };
  for (const Case& c : cases) {
    std::string file = dir.Write(std::string(c.name) + ".bin", c.bytes);
    EXPECT_EQ(ReadVersionValue(file, kUs, c.key), "") << c.name;
  }
  EXPECT_EQ(ReadVersionValue(dir.Path("missing.exe"), kUs, "FileVersion"), "");
  EXPECT_EQ(ReadVersionValue(dir.Path(), kUs, "FileVersion"), "");
}

}  // namespace
