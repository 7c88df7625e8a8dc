/*
 * Tests the dialog that asks which rater rates auto quotes: its look, and how it reads and writes
 * the remembered choice in an ini file under the user's data folder. The dialog preselects the
 * remembered value, writes it back only on OK, and leaves the file untouched on Cancel, Esc or the
 * close box. Modal runs are driven by callbacks handed to Later before ShowModal, which click or
 * send keys while the dialog is up. The last tests go through the integration dialogs object and
 * StartIntegration, which must pass on the choice, a failed write and the start of the rater.
 */
#include "upvex/gui/rater_choice_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "platform/exception.h"
#include "support/temp_dir.h"
#include "toolkit/color.h"
#include "toolkit/keys.h"
#include "toolkit/support/qt_wait.h"
#include "upvex/gui/integration_dialogs_qt.h"
#include "upvex/integration_rater_folder.h"
#include "upvex/integration_run.h"

namespace zuv {
namespace {

using platform::ModalResult;
using testsupport::ScopedEnv;
using testsupport::TempDir;

using tktest::Later;

// Clicks through the Qt button itself, as a user would; it assumes the control's widget is a
// QAbstractButton.
void ClickWidget(tk::TControl* control) {
  static_cast<QAbstractButton*>(control->Widget())->click();
}

class RaterChoiceDialogTest : public ::testing::Test {
 protected:
  std::string TessaroFile() const { return dir_.Path("home/Harwelt Software/Tessaro.ini"); }
  void Remember(const std::string& content) const { dir_.Write("home/Harwelt Software/Tessaro.ini", content); }
  std::string Remembered() const { return dir_.Read("home/Harwelt Software/Tessaro.ini"); }

  TempDir dir_;
  // Redirects the user's data folder into the temp folder, so the remembered choice lives only in
  // this test's files.
  ScopedEnv home_{"XDG_DATA_HOME", dir_.Path("home").c_str()};
};

TEST_F(RaterChoiceDialogTest, LooksAsDesigned) {
  TFmQuorinSelect dialog;
  EXPECT_EQ(dialog.Caption(), "Integration");
  EXPECT_EQ(dialog.ClientWidth(), 289);
  EXPECT_EQ(dialog.ClientHeight(), 157);
  EXPECT_EQ(dialog.gbRateAutoQuotes->Caption(), " Rate  auto quotes with... ");
  EXPECT_EQ(dialog.rbCorvana->Caption(), "Corvana");
  EXPECT_EQ(dialog.rbQZT->Caption(), "Vantora Online Rating");
  EXPECT_EQ(dialog.rbQZT->Parent(), dialog.gbRateAutoQuotes);
  EXPECT_EQ(dialog.btnOK->Caption(), "OK");
  EXPECT_TRUE(dialog.btnOK->Default());
  EXPECT_TRUE(dialog.btnCancel->Cancel());
  EXPECT_EQ(dialog.btnOK->Left(), 109);
  EXPECT_EQ(dialog.btnCancel->Top(), 124);

  // Grabs the dialog while it is shown, then cancels it so ShowModal returns.
  QImage shown;
  Later([&] {
    shown = dialog.Grab();
    dialog.btnCancel->Click();
  });
  dialog.ShowModal();
  ASSERT_FALSE(shown.isNull());
  EXPECT_GE(shown.width(), 289);
  // Captions, frame and buttons draw on the face colour.
  EXPECT_GT(tktest::PixelsUnlike(shown, tk::ColorToQColor(tk::clBtnFace)), 500);
}

TEST_F(RaterChoiceDialogTest, NothingRememberedSelectsNothingAndOkWritesNothing) {
  TFmQuorinSelect dialog;
  // With no ini file, the choice reads as empty even before the dialog is shown.
  EXPECT_EQ(dialog.SelectedRatingType(), "");
  bool anyChecked = true;
  Later([&] {
    anyChecked = dialog.rbCorvana->Checked() || dialog.rbQZT->Checked();
    ClickWidget(dialog.btnOK);
  });
  EXPECT_EQ(dialog.ShowModal(), ModalResult::OK);
  EXPECT_FALSE(anyChecked);
  EXPECT_FALSE(dialog.Canceled());
  EXPECT_EQ(dialog.SelectedRatingType(), "");
  // OK with nothing selected must not create the ini file.
  EXPECT_FALSE(std::filesystem::exists(TessaroFile()));
}

TEST_F(RaterChoiceDialogTest, RememberedChoiceIsSelectedAndWrittenAgain) {
  struct Case {
    const char* remembered;
    bool corvana;
    bool qzt;
  };
  // A value that matches neither stored word exactly, such as lower-case qzt, checks no button but
  // is still kept and written back unchanged.
  for (const Case& c : {Case{"QZT", false, true}, Case{"Corvana", true, false}, Case{"qzt", false, false}}) {
    // The comment, the blank line and the other section must survive the rewrite byte for byte.
    Remember("; rater choice\r\n[Integration]\r\nSelectedRatingType=" + std::string(c.remembered) +
             "\r\n\r\n[Other]\r\nkeep=1\r\n");
    TFmQuorinSelect dialog;
    bool corvana = false, qzt = false;
    Later([&] {
      corvana = dialog.rbCorvana->Checked();
      qzt = dialog.rbQZT->Checked();
      // Enter on a radio button triggers the default OK button.
      tk::SendKey(dialog.rbQZT, tk::VK_RETURN);  // Enter presses OK
    });
    EXPECT_EQ(dialog.ShowModal(), ModalResult::OK) << c.remembered;
    EXPECT_EQ(corvana, c.corvana) << c.remembered;
    EXPECT_EQ(qzt, c.qzt) << c.remembered;
    EXPECT_EQ(dialog.SelectedRatingType(), c.remembered);
    EXPECT_EQ(Remembered(), "; rater choice\r\n[Integration]\r\nSelectedRatingType=" +
                                std::string(c.remembered) + "\r\n\r\n[Other]\r\nkeep=1\r\n");
  }
}

TEST_F(RaterChoiceDialogTest, AChoiceIsRemembered) {
  Remember("[Integration]\r\nSelectedRatingType=QZT\r\n");
  TFmQuorinSelect dialog;
  Later([&] {
    ClickWidget(dialog.rbCorvana);
    ClickWidget(dialog.btnOK);
  });
  dialog.ShowModal();
  EXPECT_EQ(dialog.SelectedRatingType(), "Corvana");
  EXPECT_EQ(Remembered(), "[Integration]\r\nSelectedRatingType=Corvana\r\n");
  // The next dialog starts from it.
  EXPECT_EQ(TFmQuorinSelect().SelectedRatingType(), "Corvana");
}

TEST_F(RaterChoiceDialogTest, CancelEscAndTheCloseBoxWriteNothing) {
  const std::string remembered = "[Integration]\r\nSelectedRatingType=QZT\r\n";
  Remember(remembered);
  struct Case {
    const char* name;
    std::function<void(TFmQuorinSelect&)> leave;
    bool canceled;
  };
  // Cancel and Esc mark the dialog as canceled; the close box also returns Cancel but leaves
  // Canceled false.
  const Case cases[] = {
      {"Cancel", [](TFmQuorinSelect& d) { ClickWidget(d.btnCancel); }, true},
      {"Esc", [](TFmQuorinSelect& d) { tk::SendKey(d.rbQZT, tk::VK_ESCAPE); }, true},
      {"close box", [](TFmQuorinSelect& d) { d.Close(); }, false},
  };
  for (const Case& c : cases) {
    TFmQuorinSelect dialog;
    Later([&] {
      ClickWidget(dialog.rbCorvana);  // a choice that is not confirmed
      c.leave(dialog);
    });
    EXPECT_EQ(dialog.ShowModal(), ModalResult::Cancel) << c.name;
    EXPECT_EQ(dialog.Canceled(), c.canceled) << c.name;
    // The unconfirmed click leaves the selected rating type as it was remembered.
    EXPECT_EQ(dialog.SelectedRatingType(), "QZT") << c.name;
    EXPECT_EQ(Remembered(), remembered) << c.name;
  }
}

TEST_F(RaterChoiceDialogTest, TheRunGetsTheChoiceAndAFailedWrite) {
  // The same dialog shown through the integration dialogs object; the callback finds it as the
  // active modal widget.
  TQtIntegrationDialogs dialogs;
  Later([] {
    auto* dialog = dynamic_cast<TFmQuorinSelect*>(tk::ControlOfWidget(QApplication::activeModalWidget()));
    ASSERT_NE(dialog, nullptr);
    ClickWidget(dialog->rbQZT);
    ClickWidget(dialog->btnOK);
  });
  const TRatingTypeChoice choice = dialogs.ChooseRatingType();
  EXPECT_FALSE(choice.Canceled);
  EXPECT_EQ(choice.SelectedRatingType, "QZT");

  // A remembered choice that cannot be written reaches the run after the dialog has closed.
  std::filesystem::remove(TessaroFile());
  // A folder where the ini file belongs makes the write fail.
  std::filesystem::create_directories(TessaroFile());
  Later([] {
    auto* dialog = dynamic_cast<TFmQuorinSelect*>(tk::ControlOfWidget(QApplication::activeModalWidget()));
    ASSERT_NE(dialog, nullptr);
    ClickWidget(dialog->rbCorvana);
    ClickWidget(dialog->btnOK);
  });
  // The FileError comes out of ChooseRatingType itself, and no modal dialog is left open.
  EXPECT_THROW(dialogs.ChooseRatingType(), platform::FileError);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// "Ask" in a run shows the dialog; the choice made there starts the desktop rater.
TEST(RaterChoiceRunTest, TheChosenRaterIsStarted) {
  integration_test::ActivityService service;
  integration_test::RaterFolder rater(service.Address());
  // The dialogs setting is global, so the Qt dialogs are installed for the run and the previous
  // ones put back afterwards.
  auto previous = SetIntegrationDialogs(std::make_unique<TQtIntegrationDialogs>());
  rater.SetCommandLine({"/SYSTEM", "VENDORA"});
  Later([] {
    auto* dialog = dynamic_cast<TFmQuorinSelect*>(tk::ControlOfWidget(QApplication::activeModalWidget()));
    ASSERT_NE(dialog, nullptr);
    ClickWidget(dialog->rbCorvana);
    ClickWidget(dialog->btnOK);
  });
  StartIntegration("Ask", "");
  SetIntegrationDialogs(std::move(previous));
  // Waits for the file that shows the rater was called.
  EXPECT_TRUE(rater.WaitForFile(rater.Base("rater-call.txt")));
  EXPECT_EQ(rater.Read("../home/Harwelt Software/Tessaro.ini"),
            "[Integration]\r\nSelectedRatingType=Corvana\r\n");
  ASSERT_EQ(service.Reports().size(), 1u);
  EXPECT_EQ(service.Reports()[0].data2, "two-way");
}

}  // namespace
}  // namespace zuv
