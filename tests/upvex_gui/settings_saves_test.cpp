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
// too). Each Apply of the change says that the save failed, the second as the first, and the
// value is saved by the first Apply once the folder can be made.
TEST_F(SettingsSavesTest, EveryApplyThatCannotSaveSaysSo) {
  SetCommandLine({"carrierid=acme"});
  const std::string makerFolder = home_.Path("Harwelt Software");
  StartWindow([&] {
    fs::remove_all(makerFolder);
    home_.Write("Harwelt Software", "");
    const std::string failure = "Cannot create folder \"" + makerFolder + "/\". Not a directory";
    for (int apply = 1; apply <= 2; ++apply) {
      SCOPED_TRACE(apply);
      dialogs_->messages.clear();
      TypeUserName("asmith");
      window_.btnApply->Click();
      ASSERT_EQ(dialogs_->messages.size(), 1u);
      EXPECT_EQ(dialogs_->messages[0].text, failure);
      EXPECT_EQ(window_.lblStatus->Caption(), "Attempt to save settings failed.");
      EXPECT_FALSE(window_.btnApply->Enabled());
    }
    fs::remove(makerFolder);
    dialogs_->messages.clear();
    TypeUserName("asmith");
    window_.btnApply->Click();
    EXPECT_TRUE(dialogs_->messages.empty());
    EXPECT_FALSE(window_.btnApply->Enabled());  // saved
    EXPECT_EQ(UserValue("Carriers/ACME", "UserName"), "asmith");
  });
}

}  // namespace
}  // namespace zuv
