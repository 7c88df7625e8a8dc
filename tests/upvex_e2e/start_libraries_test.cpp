// What the built programs load when they start: neither the browser engine nor libcurl nor
// OpenSSL, each loaded only when a page is shown, a request goes out or a request is signed.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/program_run.h"

namespace e2e {
namespace {

// What the dynamic loader maps when `program` starts, as ldd lists it.
std::string LibrariesAtStart(const std::string& program) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(("ldd '" + program + "' 2>&1").c_str(), "r"), ::pclose);
  std::string listing;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) listing += buffer;
  return listing;
}

TEST(ProgramStart, LoadsNeitherTheBrowserEngineNorHttpNorOpenSsl) {
  for (const char* program : {"Quorin.exe", "Upvex.exe"}) {
    const std::string listing = LibrariesAtStart(std::string(ZUV_RATER_DIR) + "/" + program);
    ASSERT_TRUE(Contains(listing, "libQt6Widgets")) << program << ":\n" << listing;
    for (const char* late : {"libcurl", "libssl", "libcrypto", "libQt6WebEngine", "libQt6Quick", "libQt6Qml"})
      EXPECT_FALSE(Contains(listing, late)) << program << " maps " << late << " at start:\n" << listing;
  }
}

}  // namespace
}  // namespace e2e
