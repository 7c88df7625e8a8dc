// Qt's lines, of every category and from Qt's own code, pass the secret mask once the
// application object has started.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <string>

#include "platform/secret_mask.h"
#include "toolkit/application.h"

namespace {

Q_LOGGING_CATEGORY(carrierCategory, "zuv.test.carrier")

class MaskedQtMessages : public ::testing::Test {
 protected:
  MaskedQtMessages() {
    tk::Application().Initialize();
    platform::RegisterSecret(kSecret);
  }
  ~MaskedQtMessages() override { platform::ForgetSecrets(); }

  static constexpr const char* kSecret = "Qt-Secret-77é";
};

TEST_F(MaskedQtMessages, EveryCategoryIsMaskedOnStandardError) {
  const QString secret = QString::fromUtf8(kSecret);
  testing::internal::CaptureStderr();
  qWarning().noquote() << "default category" << secret;
  qCCritical(carrierCategory).noquote() << "own category" << secret;
  // Qt's own warning, which quotes the text it was given.
  (void)QString("no placeholder in " + secret).arg(QStringLiteral("x"));
  const std::string output = testing::internal::GetCapturedStderr();

  EXPECT_NE(output.find("default category ********"), std::string::npos) << output;
  EXPECT_NE(output.find("zuv.test.carrier: own category ********"), std::string::npos) << output;
  EXPECT_NE(output.find("QString::arg: Argument missing: no placeholder in ********"), std::string::npos) << output;
  EXPECT_EQ(output.find("Qt-Secret-77"), std::string::npos) << output;
}

}  // namespace
