// Saves of the carriers' settings from the window where the user's folder cannot be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "upvex/gui/main_window.h"
#include "upvex_fixture.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

using upvextest::UpvexFixture;
using upvextest::WhenModal;

class SettingsSavesTest : public UpvexFixture {
 protected:
  // The window shown for the carrier; `whenShown` runs once it is modal, then it is closed.
  void StartWindow(const std::function<void()>& whenShown) {
    WhenModal(window_, [&] {
      whenShown();
      if (window_.Modal()) window_.Close();
    });
    window_.Start();
  }
  std::vector<std::string> Rows() const { return upvextest::GridRows(window_); }
  std::string UserValue(std::string_view section, std::string_view item) {
    TSettingsObj settings;
    settings.SetFileNameBase(rater_.Path("DATA/Carriers"));
    return settings.ReadString(section, item);
  }
  // The carrier chosen again in the list (its settings read anew), and a user name typed.
  void TypeUserName(const std::string& name) {
    window_.cbDescription->SetItemIndex(0);
    window_.cbDescription->OnSelect(window_.cbDescription);
    ASSERT_EQ(Rows().at(2), "User name=jdoe");
    window_.vleSettings->SetCells(1, 2, name);
    ASSERT_TRUE(window_.btnApply->Enabled());
  }

  TfrmMain window_;
};

// The user's folder cannot be made (a file stands where it belongs; root is stopped by that
// too). Each Apply of the change says that the save failed, the second as the first; only the
// box with the same failure is not shown again. The value is saved by the first Apply once the
// folder can be made, and a new failure after that is shown again.
TEST_F(SettingsSavesTest, EveryApplyThatCannotSaveSaysSo) {
  SetCommandLine({"carrierid=acme"});
  const std::string makerFolder = home_.Path("Harwelt Software");
  const std::string failure = "Cannot create folder \"" + makerFolder + "/\". Not a directory";
  const auto block = [&] {
    fs::remove_all(makerFolder);
    home_.Write("Harwelt Software", "");
  };
  const auto applyFails = [&](std::vector<std::string> boxes) {
    dialogs_->messages.clear();
    window_.lblStatus->SetCaption("");
    window_.btnApply->Click();
    EXPECT_EQ(Messages(), boxes);
    EXPECT_EQ(window_.lblStatus->Caption(), "Attempt to save settings failed.");
    EXPECT_FALSE(window_.btnApply->Enabled());
    EXPECT_TRUE(Rows().empty());
  };
  StartWindow([&] {
    block();
    TypeUserName("asmith");
    applyFails({failure});
    TypeUserName("asmith");
    applyFails({});
    EXPECT_EQ(UserValue("Carriers/ACME", "UserName"), "jdoe");

    fs::remove(makerFolder);
    dialogs_->messages.clear();
    TypeUserName("asmith");
    window_.btnApply->Click();
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(window_.btnApply->Enabled());  // saved
    EXPECT_EQ(Rows().at(2), "User name=asmith");
    EXPECT_EQ(UserValue("Carriers/ACME", "UserName"), "asmith");

    block();
    window_.vleSettings->SetCells(1, 2, "bjones");
    applyFails({failure});
  });
}

}  // namespace
}  // namespace zuv
