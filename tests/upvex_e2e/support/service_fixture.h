// What the end-to-end tests share: a private maker's data folder and drive C:, a rater
// folder with the shipped data, and the sample carrier service on a free port of 127.0.0.1
// that the rater folder's settings point at.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "carrier_service.h"
#include "support/rater_folder.h"
#include "support/temp_dir.h"

namespace e2e {

class ServiceFixture : public ::testing::Test {
 protected:
  ServiceFixture();

  // Replaces the running service by one with these options (the shipped key unless the
  // options name another), on a new port that the rater folder then names.
  void RestartService(sample::TCarrierServiceOptions options);
  sample::TCarrierServiceOptions ShippedOptions() const;
  // The page the service serves at the URL (empty text when the request fails).
  std::string Get(const std::string& url) const;

  testsupport::TempDir home_;
  testsupport::ScopedEnv xdg_;
  testsupport::ScopedEnv driveC_;
  RaterFolder rater_;
  std::string key_;
  std::unique_ptr<sample::TCarrierService> service_;
};

}  // namespace e2e
