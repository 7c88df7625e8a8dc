// libcurl is loaded when the first request goes out: a program that sends none maps neither
// it nor the libraries it pulls in. The checks run in a fresh copy of this test program, where
// no other test has sent a request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/http_client.h"
#include "support/mapped_libraries.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

constexpr char kFreshProgramVariable[] = "ZUV_CURL_LOADING_CHILD";

TEST(HttpClientLoading, LibcurlIsMappedOnlyOnceARequestGoesOut) {
  std::string command;
  EXPECT_EQ(testsupport::RunInAFreshProgram("HttpClientLoading.InAFreshProgram", kFreshProgramVariable, &command), 0)
      << "run " << command << " with " << kFreshProgramVariable << "=1 to see why";
}

TEST(HttpClientLoading, InAFreshProgram) {
  if (!std::getenv(kFreshProgramVariable)) GTEST_SKIP() << "runs in the fresh program of the test above";
  EXPECT_FALSE(testsupport::MapsLibrary("libcurl"));
  THttpRequest request;
  request.url = "http://127.0.0.1:1/";  // nobody listens: the request still loads libcurl
  EXPECT_THROW(PerformHttpRequest(request), EHttpError);
  EXPECT_TRUE(testsupport::MapsLibrary("libcurl"));
  // A second request uses the library already loaded.
  EXPECT_THROW(PerformHttpRequest(request), EHttpError);
}

}  // namespace
}  // namespace zuv
