/*
 * Gives each test its own environment. XDG_DATA_HOME and ZUV_DRIVE_C point under a temporary home
 * for the fixture's lifetime, the shipped key is read, and the carrier service is started. The
 * header's member order matters: home_ is built before xdg_ and driveC_, which use its path, and
 * key_ is set before the constructor body starts the service.
 */
#include "support/service_fixture.h"

#include <httplib.h>

namespace e2e {

ServiceFixture::ServiceFixture()
    : xdg_("XDG_DATA_HOME", (home_.Path() + "share").c_str()),
      driveC_("ZUV_DRIVE_C", (home_.Path() + "drive_c").c_str()),
      key_(ShippedSigningKey()) {
  RestartService(ShippedOptions());
}

sample::TCarrierServiceOptions ServiceFixture::ShippedOptions() const {
  sample::TCarrierServiceOptions options;
  options.signingKey = key_;
  options.activityPassword = "smpl42";
  return options;
}

void ServiceFixture::RestartService(sample::TCarrierServiceOptions options) {
  // The old service is destroyed before the new one is made.
  service_.reset();
  service_ = std::make_unique<sample::TCarrierService>(std::move(options));
  // Start(0) returns the port that the service bound, and the rater's application layer is
  // rewritten to name it.
  rater_.UseServicePort(service_->Start(0));
}

std::string ServiceFixture::Get(const std::string& url) const {
  const std::size_t pathStart = url.find('/', url.find("://") + 3);
  httplib::Client client(url.substr(0, pathStart));
  const auto answer = client.Get(url.substr(pathStart).c_str());
  return answer && answer->status == 200 ? answer->body : std::string();
}

}  // namespace e2e
