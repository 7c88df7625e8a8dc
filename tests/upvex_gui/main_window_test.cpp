/*
 * Drives the main window through the fixture's carriers, scripts and dialog stubs: command-line
 * options, loading the carrier list and settings at start-up, Connect runs, saving through Apply,
 * Close, Ctrl+S and Default, the debug menu, grid drawing and editing, the colour pulse, and what
 * the end of a run stores. `StartWindow` registers a callback that runs once the window becomes
 * modal, then calls `Start`, which blocks in the modal loop. Most checks therefore run inside that
 * callback. Stored values are checked by reading the files afresh through a new settings object.
 */
#include "upvex/gui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <filesystem>

#include "foundation/logger.h"
#include "foundation/settings.h"
#include "toolkit/color.h"
#include "toolkit/keys.h"
#include "upvex/gui/request_bridge.h"
#include "person_input.h"
#include "upvex_fixture.h"

namespace zuv {
namespace {

using upvextest::PixelsOf;
using upvextest::Pump;
using upvextest::UpvexFixture;
using upvextest::WaitUntil;
using upvextest::WhenModal;

class MainWindowTest : public UpvexFixture {
 protected:
  // Start with `whenShown` run once the window is modal; the window is then closed unless
  // whenShown closed it. Returns whether the window was shown modally.
  bool StartWindow(const std::function<void()>& whenShown = {}) {
    // This stays false when the window never goes modal, as in a silent run that succeeds or an
    // action-file run.
    bool shown = false;
    WhenModal(window_, [&] {
      shown = true;
      if (whenShown) whenShown();
      // The callback may already have ended the modal loop itself (by closing or by going silent);
      // only a window still modal is closed here.
      if (window_.Modal()) {
        // What the test changed stays unsaved: closing asks nothing then.
        window_.btnApply->SetEnabled(false);
        window_.Close();
      }
    });
    // Returns only after the modal loop has ended, or at once if the window was never shown
    // modally.
    window_.Start();
    return shown;
  }

  // Reads the run variable where the fixture's scripts record things such as `Connects`.
  std::string Var(std::string_view name) { return TransformerRunVariable(name); }
  std::vector<std::string> Rows() const { return upvextest::GridRows(window_); }
  // A new settings object on each call, so the value comes from the files as they now are on disk.
  std::string UserValue(std::string_view section, std::string_view item) {
    TSettingsObj settings;
    settings.SetFileNameBase(rater_.Path("DATA/Carriers"));
    return settings.ReadString(section, item);
  }
  void WriteApplicationLayer(std::string_view inner) {
    // Replaces the whole application layer with the given XML.
    rater_.Write("DATA/Carriera.xml", "<ZUVSettings>" + std::string(inner) + "</ZUVSettings>");
  }
  std::string ActionFile(std::string_view action) {
    // Writes a job file whose `Action` element holds the word. Its path is passed as the only
    // command-line argument.
    return temp_.Write("job.zuvx", "<Job>\r\n  <Action>" + std::string(action) + "</Action>\r\n</Job>\r\n");
  }

  TfrmMain window_;
};

// Only the constructor has run here, so these are the design-time values.
TEST_F(MainWindowTest, CreationSetsTheDesignValues) {
  EXPECT_EQ(window_.Caption(), "Corvana Web Services Upload");
  EXPECT_EQ(window_.lblTitle->Caption(), "Corvana Web Services Upload");
  EXPECT_EQ(window_.lblStatus->Caption(), "Initializing...");
  EXPECT_EQ(window_.ClassName(), "TfrmMain");
  EXPECT_EQ(window_.Name(), "frmMain");
  EXPECT_FALSE(window_.btnConnect->Visible());
  EXPECT_FALSE(window_.btnApply->Enabled());
  EXPECT_FALSE(window_.meEditor->Visible());
  EXPECT_FALSE(window_.tiShowDynamic->Enabled());
  EXPECT_EQ(window_.pcPages->ActivePage(), window_.tsResponse);
  EXPECT_EQ(window_.cbDescription->Style(), tk::csDropDownList);
  // No browser engine is started for a window that is not shown.
  EXPECT_FALSE(window_.wbResponse->EngineStarted());
  EXPECT_FALSE(window_.wbSupport->EngineStarted());
}

TEST_F(MainWindowTest, StartUpWithACarrierShowsItAndTheEndOfTheRunKeepsItAndTheBounds) {
  // The id on the command line is upper-cased: "broken" becomes "BROKEN".
  SetCommandLine({"carrierid=broken"});
  const bool shown = StartWindow([&] {
    EXPECT_TRUE(window_.Visible());
    EXPECT_TRUE(window_.btnConnect->Visible());
    EXPECT_EQ(window_.CarrierID(), "BROKEN");
    EXPECT_EQ(window_.lblStatus->Caption(), "Ready.");
    EXPECT_EQ(window_.cbDescription->Text(), "Broken Insurance");
    EXPECT_EQ(Rows(), std::vector<std::string>{"Agency code=B-2"});
    EXPECT_EQ(Var("Connects"), "");  // no automatic Connect
    // Both browser pages exist once the window has been shown.
    EXPECT_TRUE(WaitUntil([&] { return window_.wbResponse->EngineStarted() && window_.wbSupport->EngineStarted(); }));
    EXPECT_EQ(window_.pcPages->ActivePage(), window_.tsResponse);
    EXPECT_EQ(window_.Width(), 500);
    EXPECT_EQ(window_.Height(), 380);
    // New bounds are set while the window is shown, so `EndRun` must store these rather than the
    // start-up ones.
    window_.SetBounds(40, 30, 610, 420);
  });
  EXPECT_TRUE(shown);
  // `EndRun` drops the transformer processor and writes the GLOBALS into the user layer.
  window_.EndRun();
  EXPECT_EQ(TransformerProcessor(), nullptr);
  EXPECT_EQ(UserValue("System/GLOBALS", "APPVAR_LastCarrierID"), "BROKEN");
  EXPECT_EQ(UserValue("System/GLOBALS", "APPVAR_GlobalWindowWidth"), std::to_string(window_.Width()));
  EXPECT_EQ(UserValue("System/GLOBALS", "APPVAR_GlobalWindowHeight"), std::to_string(window_.Height()));
  EXPECT_EQ(UserValue("System/GLOBALS", "APPVAR_GlobalWindowLeft"), std::to_string(window_.Left()));
}

TEST_F(MainWindowTest, StartUpWithoutACarrierTakesTheLastOneAndTheBoundsButDoesNotConnect) {
  // The last carrier and bounds come from the user layer. The height is written in `$`
  // hexadecimal: 0x1C2 is 450.
  home_.Write("Harwelt Software/Carrieru.xml",
              "<ZUVSettings><System><GLOBALS><APPVAR_LastCarrierID>HUSH</APPVAR_LastCarrierID>"
              "<APPVAR_GlobalWindowWidth>640</APPVAR_GlobalWindowWidth>"
              "<APPVAR_GlobalWindowHeight>$1C2</APPVAR_GlobalWindowHeight>"
              "</GLOBALS></System></ZUVSettings>");
  // `autoconnect` without a `carrierid` does not connect, even when a last carrier is taken.
  SetCommandLine({"autoconnect=1"});
  const bool shown = StartWindow([&] {
    EXPECT_EQ(window_.CarrierID(), "HUSH");
    EXPECT_EQ(window_.cbDescription->Text(), "Hush Casualty");
    // The stored width is applied after the window shows, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return window_.Width() == 640; }));
    EXPECT_EQ(window_.Height(), 450);
    EXPECT_EQ(Var("Connects"), "");
  });
  EXPECT_TRUE(shown);
}

TEST_F(MainWindowTest, AutoConnectRunsConnectAndShowsTheResponsePage) {
  SetCommandLine({"carrierid=acme", "autoconnect=1"});
  QImage picture;
  const bool shown = StartWindow([&] {
    EXPECT_EQ(Var("Connects"), "1");
    EXPECT_EQ(window_.lblStatus->Caption(), "Sent.");
    EXPECT_TRUE(window_.btnConnect->Enabled());
    ASSERT_TRUE(WaitUntil([&] { return !window_.wbResponse->Busy(); }));
    EXPECT_EQ(window_.wbResponse->PageText(), "Quote A-17 accepted");
    // What a person sees: the page's blue background fills the response page.
    ASSERT_TRUE(WaitUntil([&] {
      picture = window_.Grab();
      // More than 20000 pixels of the page's background colour means it covers a large part of the
      // window.
      return PixelsOf(picture, qRgb(20, 90, 160)) > 20000;
    }));
  });
  EXPECT_TRUE(shown);
  EXPECT_GT(PixelsOf(picture, qRgb(20, 90, 160)), 20000);
}

TEST_F(MainWindowTest, SilentRunThatSucceedsNeverShowsTheWindow) {
  SetCommandLine({"carrierid=acme", "silent=1"});
  // A silent run that succeeds never goes modal, so `StartWindow` returns false.
  EXPECT_FALSE(StartWindow());
  EXPECT_EQ(Var("Connects"), "1");
  EXPECT_TRUE(window_.Silent());
  EXPECT_FALSE(window_.Visible());
  window_.EndRun();
  // A silent run keeps nothing of the window across runs.
  EXPECT_EQ(UserValue("System/GLOBALS", "APPVAR_LastCarrierID"), "");
}

TEST_F(MainWindowTest, SilentRunThatFailsShowsTheWindowWithTheStatus) {
  // A failing silent run switches `Silent` off and shows the window, so the status can be read.
  // The error goes to the message stub.
  SetCommandLine({"carrierid=broken", "silent=1"});
  const bool shown = StartWindow([&] {
    EXPECT_EQ(window_.lblStatus->Caption(), "Communication not complete.");
    EXPECT_FALSE(window_.Silent());
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(Messages(), std::vector<std::string>{"The carrier service is down."});
}

// A Connect that showed what the carrier did (a quote issued) and failed afterwards (its number
// could not be saved) leaves that page shown, whatever a question about a navigation under
// way would be answered; a Connect that fails before it shows anything clears the page.
TEST_F(MainWindowTest, AFailedConnectKeepsThePageItShowed) {
  // In this mode the fixture's Connect shows an issued page and then fails.
  WriteApplicationLayer("<Carriers><ACME><ConnectMode>Issue</ConnectMode></ACME></Carriers>");
  SetCommandLine({"carrierid=acme", "silent=1"});
  // Answers are queued for any questions the failing runs ask.
  dialogs_->messageAnswers = {platform::ModalResult::OK, platform::ModalResult::OK, platform::ModalResult::OK};
  const bool shown = StartWindow([&] {
    EXPECT_EQ(window_.lblStatus->Caption(), "Communication not complete.");
    EXPECT_TRUE(window_.RunFailed());
    ASSERT_TRUE(WaitUntil([&] { return !window_.wbResponse->Busy(); }));
    EXPECT_EQ(window_.wbResponse->PageText(), "Quote A-17 issued");
    EXPECT_EQ(Messages(), std::vector<std::string>{"The quote number could not be saved."});

    // Changes the run variable directly, so the next Connect fails before it shows any page.
    TransformerSetRunVariable("ConnectMode", "Fail");
    window_.btnConnect->Click();
    ASSERT_TRUE(WaitUntil([&] { return !window_.wbResponse->Busy(); }));
    EXPECT_EQ(window_.wbResponse->PageText(), "");
    EXPECT_EQ(window_.lblStatus->Caption(), "Communication not complete.");
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"The quote number could not be saved.", "The carrier service is down."}));
}

TEST_F(MainWindowTest, ConnectThatTheScriptMakesSilentClosesTheWindow) {
  SetCommandLine({"carrierid=quiet"});
  const bool shown = StartWindow([&] {
    // The fixture's script for this carrier makes the run silent during Connect, which ends the
    // modal loop.
    window_.btnConnect->Click();
    EXPECT_TRUE(window_.Silent());
    EXPECT_NE(window_.ModalResult(), 0);  // the modal loop ends
  });
  EXPECT_TRUE(shown);
}

TEST_F(MainWindowTest, AutoCloseAfterAStartUpConnectStillShowsTheWindow) {
  SetCommandLine({"carrierid=acme", "autoconnect=1", "autoclose=1"});
  // `autoclose` after a start-up Connect does not stop the window from showing.
  EXPECT_TRUE(StartWindow([&] { EXPECT_EQ(Var("Connects"), "1"); }));
}

TEST_F(MainWindowTest, ActionFileKeepsTheWindowHiddenWhetherConnectSucceedsOrFails) {
  // The action word "vnintegration" runs a Connect silently, so the window is never shown.
  SetCommandLine({ActionFile("vnintegration")});
  EXPECT_FALSE(StartWindow());
  EXPECT_EQ(Var("Connects"), "1");
  EXPECT_TRUE(window_.Silent());
}

TEST_F(MainWindowTest, ActionFileWithAFailingConnectStaysHidden) {
  WriteApplicationLayer("<Carriers><ACME><ConnectMode>Fail</ConnectMode></ACME></Carriers>");
  SetCommandLine({ActionFile("vnintegration")});
  EXPECT_FALSE(StartWindow());
  EXPECT_EQ(Messages(), std::vector<std::string>{"The carrier service is down."});
}

TEST_F(MainWindowTest, ActionWordInOtherCaseIsNoActionFile) {
  WriteApplicationLayer("<Carriers><ACME><ConnectMode>Fail</ConnectMode></ACME></Carriers>");
  // The action word is matched case-sensitively, so this is an ordinary start and the window
  // shows.
  SetCommandLine({ActionFile("VNINTEGRATION")});
  EXPECT_TRUE(StartWindow());
}

TEST_F(MainWindowTest, CloseAsksToSaveChangesFirst) {
  SetCommandLine({"carrierid=acme"});
  EXPECT_TRUE(StartWindow([&] {
    // Column 1 is the value and row 2 is `UserName`.
    window_.vleSettings->SetCells(1, 2, "asmith");
    ASSERT_TRUE(window_.btnApply->Enabled());
    dialogs_->messageAnswers = {platform::ModalResult::Cancel};
    window_.btnClose->Click();
    // Answering Cancel keeps the window open and switches to the settings page.
    EXPECT_EQ(window_.ModalResult(), 0);
    EXPECT_EQ(window_.pcPages->ActivePage(), window_.tsSettings);
    ASSERT_EQ(dialogs_->messages.size(), 1u);
    EXPECT_EQ(dialogs_->messages[0].text, "Changes will be saved before proceeding.");
    EXPECT_EQ(dialogs_->messages[0].caption, "Save Settings?");
    EXPECT_EQ(dialogs_->messages[0].type, platform::MsgDlgType::Confirmation);

    dialogs_->messageAnswers = {platform::ModalResult::OK};
    // Answering OK saves first and then closes.
    window_.btnClose->Click();
    EXPECT_NE(window_.ModalResult(), 0);
    EXPECT_FALSE(window_.btnApply->Enabled());  // saved
  }));
  EXPECT_EQ(UserValue("Carriers/ACME", "UserName"), "asmith");
}

TEST_F(MainWindowTest, DefaultAsksAndLoadsTheShippedValuesAsUnsavedChanges) {
  // The user layer overrides `UserName` with "mine".
  home_.Write("Harwelt Software/Carrieru.xml",
              "<ZUVSettings><Carriers><ACME><UserName>mine</UserName></ACME></Carriers></ZUVSettings>");
  SetCommandLine({"carrierid=acme"});
  EXPECT_TRUE(StartWindow([&] {
    EXPECT_EQ(Rows()[2], "User name=mine");
    dialogs_->messageAnswers = {platform::ModalResult::Cancel};
    window_.btnDefault->Click();
    EXPECT_EQ(dialogs_->messages.back().text, "Default settings will be loaded. Continue?");
    EXPECT_EQ(dialogs_->messages.back().caption, "Continue?");
    // Cancel leaves the grid as it was.
    EXPECT_EQ(Rows()[2], "User name=mine");
    EXPECT_FALSE(window_.btnApply->Enabled());

    dialogs_->messageAnswers = {platform::ModalResult::OK};
    window_.btnDefault->Click();
    // OK loads the shipped value into the grid as an unsaved change, which enables Apply.
    EXPECT_EQ(Rows()[2], "User name=jdoe");
    EXPECT_TRUE(window_.btnApply->Enabled());
    EXPECT_TRUE(window_.btnDefault->Enabled());

    // Apply saves them; the sender stays disabled until the next change.
    window_.btnApply->Click();
    EXPECT_FALSE(window_.btnApply->Enabled());
    EXPECT_TRUE(window_.btnConnect->Enabled());
  }));
  // Applying the defaults overwrote the user value, so "mine" is gone from the user file.
  EXPECT_EQ(UserSettings().find("mine"), std::string::npos);
}

TEST_F(MainWindowTest, FailedLoadsAndSavesSayWhatFailedAndEmptyTheGrid) {
  // An id missing from the carrier list sets the failure status, empties the grid, and reports the
  // id.
  SetCommandLine({"carrierid=nobody"});
  EXPECT_TRUE(StartWindow([&] {
    EXPECT_EQ(window_.lblStatus->Caption(), "Attempt to load settings failed.");
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(window_.btnApply->Enabled());
  }));
  EXPECT_EQ(Messages(), std::vector<std::string>{"CarrierID 'NOBODY' is not in the carrier list."});
}

TEST_F(MainWindowTest, AUserLayerThatDoesNotParseIsSetAsideAndTheCarrierStillLoads) {
  // Truncated XML that cannot parse.
  home_.Write("Harwelt Software/Carrieru.xml", "<ZUVSettings><Carriers><ACME>");
  SetCommandLine({"carrierid=acme"});
  EXPECT_TRUE(StartWindow([&] {
    // The first load says what happened; picking the carrier again loads it from the rest.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("unreadable"), std::string::npos) << Messages()[0];
    EXPECT_EQ(window_.lblStatus->Caption(), "Attempt to load settings failed.");
    // The second load reads the remaining layers, because the broken file was renamed aside.
    window_.cbDescription->OnSelect(window_.cbDescription);
    EXPECT_EQ(Rows().size(), 4u);
  }));
  bool setAside = false;
  for (const auto& entry : std::filesystem::directory_iterator(home_.Path("Harwelt Software")))
    setAside |= entry.path().filename().string().starts_with("Carrieru.xmlCannotParse");
  EXPECT_TRUE(setAside);
}

TEST_F(MainWindowTest, LogPageShowsTheProcessLogWithTheWindowsLinesInDebugMode) {
  SetCommandLine({"carrierid=acme"});
  EXPECT_TRUE(StartWindow([&] {
    // Debug mode makes the log page include the window's own lines, such as the `APPVAR_Debug`
    // assignment.
    window_.miDebug->Click();
    window_.pcPages->SetActivePage(window_.tsLog);
    ASSERT_TRUE(WaitUntil([&] { return window_.memLog->Lines()->Count() > 0; }));
    std::vector<std::string> log;
    LogToStrings(GlobalLogger(), log, false);
    // The memo holds exactly the global logger's lines, as `LogToStrings` produces them.
    ASSERT_EQ(window_.memLog->Lines()->Count(), static_cast<int>(log.size()));
    EXPECT_EQ(window_.memLog->Lines()->Strings(window_.memLog->Lines()->Count() - 1), log.back());
    EXPECT_NE(window_.memLog->Text().find("(upvexsupport) SetRunVariable APPVAR_Debug=1"), std::string::npos);
  }));
}

TEST_F(MainWindowTest, CtrlSSavesEvenWhileApplyIsDisabled) {
  SetCommandLine({"carrierid=acme"});
  EXPECT_TRUE(StartWindow([&] {
    window_.vleSettings->SetCells(1, 2, "typed");
    window_.btnApply->SetEnabled(false);
    // Ctrl+Shift+S is not the save shortcut, so the stored value stays "jdoe".
    tk::SendKey(window_.cbDescription, 'S', tk::TShiftState(tk::ssCtrl) | tk::ssShift);
    Pump(100);
    EXPECT_EQ(UserValue("Carriers/ACME", "UserName"), "jdoe");
    // Plain Ctrl+S saves even though Apply is disabled.
    tk::SendKey(window_.cbDescription, 'S', tk::ssCtrl);
    ASSERT_TRUE(WaitUntil([&] { return UserValue("Carriers/ACME", "UserName") == "typed"; }));
  }));
}

TEST_F(MainWindowTest, PickingAnotherCarrierLoadsIt) {
  SetCommandLine({"carrierid=acme"});
  EXPECT_TRUE(StartWindow([&] {
    window_.cbDescription->SetItemIndex(2);  // Hush Casualty
    window_.cbDescription->OnSelect(window_.cbDescription);
    EXPECT_EQ(window_.CarrierID(), "HUSH");
    // This carrier has no settings rows.
    EXPECT_TRUE(Rows().empty());
    // With unsaved changes and the question answered Cancel, the display stays on the carrier.
    window_.cbDescription->SetItemIndex(0);
    window_.cbDescription->OnSelect(window_.cbDescription);
    ASSERT_EQ(window_.CarrierID(), "ACME");
    window_.vleSettings->SetCells(1, 2, "unsaved");
    dialogs_->messageAnswers = {platform::ModalResult::Cancel};
    window_.cbDescription->SetItemIndex(1);
    // With an unsaved change and the question answered Cancel, the combo box returns to index 0
    // and the carrier stays ACME.
    window_.cbDescription->OnSelect(window_.cbDescription);
    EXPECT_EQ(window_.CarrierID(), "ACME");
    EXPECT_EQ(window_.cbDescription->ItemIndex(), 0);
  }));
}

TEST_F(MainWindowTest, DebugMenuComesFromShiftCtrlAltRightClickAndShowsEveryRow) {
  SetCommandLine({"carrierid=acme"});
  EXPECT_TRUE(StartWindow([&] {
    QWidget* button = window_.btnClose->Widget();
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
      QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)),
                        Qt::RightButton, Qt::RightButton, modifiers);
      QApplication::sendEvent(button, &event);
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)),
                          Qt::RightButton, Qt::NoButton, modifiers);
      QApplication::sendEvent(button, &release);
    };
    // Shift+Ctrl without Alt does not open the popup.
    press(Qt::ShiftModifier | Qt::ControlModifier);
    Pump(50);
    EXPECT_FALSE(window_.pmPages->Menu()->isVisible());
    press(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return window_.pmPages->Menu()->isVisible(); }));
    // The debug item is triggered through its action while the menu is open.
    window_.miDebug->Action()->trigger();
    window_.pmPages->Menu()->close();

    EXPECT_TRUE(window_.DebugMode());
    EXPECT_TRUE(window_.miDebug->Checked());
    EXPECT_TRUE(TransformerDebugMode());
    EXPECT_EQ(Var("APPVAR_Debug"), "1");
    // Hidden rows show, read-only rows can be edited.
    EXPECT_EQ(Rows().front(), "ConnectMode=Page");
    EXPECT_FALSE(window_.IsRowReadOnly(2));

    window_.miDebug->Click();
    EXPECT_FALSE(window_.DebugMode());
    EXPECT_EQ(Var("APPVAR_Debug"), "0");
    // Outside debug mode the first row is the divider, whose key is empty.
    EXPECT_EQ(Rows().front(), "=Agency sign-on");
  }));
}

TEST_F(MainWindowTest, WhileAnOperationWaitsInTheEventPumpTheWindowStartsNoSecondOne) {
  // In Wait mode the Connect's script waits inside the event pump, so the timers below fire during
  // the run.
  WriteApplicationLayer("<Carriers><ACME><ConnectMode>Wait</ConnectMode></ACME></Carriers>");
  SetCommandLine({"carrierid=acme"});
  EXPECT_TRUE(StartWindow([&] {
    const std::string before = UserSettings();
    bool requestedWhileBusy = false;
    // Every way the person starts an operation or changes a setting, while the Connect's
    // script waits for its program; each question would be answered OK.
    QTimer::singleShot(200, [&] {
      // Confirms that the requests are posted while the transformer is still busy.
      requestedWhileBusy = TransformerBusy();
      dialogs_->messageAnswers = {platform::ModalResult::OK, platform::ModalResult::OK};
      const auto [grid, userNameCell] = upvextest::GridValueCell(*window_.vleSettings, 2);
      upvextest::PostDoubleClick(grid, userNameCell);
      upvextest::PostKey(grid->parentWidget(), Qt::Key_T, "t");
      upvextest::PostClick(*window_.btnApply);
      tk::SendKey(window_.cbDescription, 'S', tk::ssCtrl);
      upvextest::PostClick(*window_.btnDefault);
      upvextest::PostKey(window_.cbDescription->Widget(), Qt::Key_Down);
      upvextest::PostClick(window_.btnClose->Widget(), QPoint(5, 5), Qt::RightButton,
                           Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
      // A nested timer navigates the popup once the right-click has opened it.
      QTimer::singleShot(100, [&] {
        upvextest::PostKey(window_.pmPages->Menu(), Qt::Key_Down);
        upvextest::PostKey(window_.pmPages->Menu(), Qt::Key_Return, "\r");
      });
    });
    // `Click` returns only once Connect has ended, by which time the posted events have been
    // delivered and ignored.
    window_.btnConnect->Click();
    window_.pmPages->Menu()->close();

    EXPECT_TRUE(requestedWhileBusy);
    EXPECT_EQ(Var("Connects"), "1");
    // The running operation's variables were not disturbed by the ignored requests.
    EXPECT_EQ(Var("afterWait"), "ACME APPVAR_UpvexConnect");  // the running operation kept its variables
    EXPECT_TRUE(dialogs_->messages.empty());
    EXPECT_EQ(window_.CarrierID(), "ACME");
    EXPECT_EQ(window_.cbDescription->ItemIndex(), 0);
    EXPECT_FALSE(window_.DebugMode());
    EXPECT_EQ(Var("APPVAR_Debug"), "");
    EXPECT_EQ(Rows()[2], "User name=jdoe");
    EXPECT_FALSE(window_.btnApply->Enabled());
    EXPECT_EQ(window_.ModalResult(), 0);
    EXPECT_EQ(UserSettings(), before);

    // Once it has ended, the window's requests work again.
    window_.vleSettings->SetCells(1, 2, "typed");
    upvextest::PostClick(*window_.btnApply);
    EXPECT_TRUE(WaitUntil([&] { return UserValue("Carriers/ACME", "UserName") == "typed"; }));
  }));
}

// A carrier that the hide token leaves out of the list can still be the one shown (named on
// the command line, or the last one): the box names it, greyed, without offering it.
TEST_F(MainWindowTest, AHiddenCarrierThatIsShownIsNamedInTheBoxWithoutBeingOffered) {
  // The first pass names the carrier on the command line; the second takes it as the last carrier
  // from the user layer. Each pass uses its own window.
  for (const bool last : {false, true}) {
    SCOPED_TRACE(last ? "the last carrier" : "carrierid=testco");
    TfrmMain window;
    if (last) {
      home_.Write("Harwelt Software/Carrieru.xml",
                  "<ZUVSettings><System><GLOBALS><APPVAR_LastCarrierID>TESTCO</APPVAR_LastCarrierID>"
                  "</GLOBALS></System></ZUVSettings>");
      SetCommandLine({});
    } else {
      SetCommandLine({"carrierid=testco"});
    }
    bool shown = false;
    WhenModal(window, [&] {
      shown = true;
      EXPECT_EQ(window.CarrierID(), "TESTCO");
      tk::TComboBox& box = *window.cbDescription;
      // The hidden carrier is not in the list, so no item is selected. Its name appears only as
      // the placeholder.
      EXPECT_EQ(box.ItemIndex(), -1);
      EXPECT_EQ(box.Items()->IndexOf("Testing Company"), -1);
      EXPECT_EQ(box.Placeholder(), "Testing Company");
      // What a person sees: more text than in the box without the name.
      const QImage named = box.Widget()->grab().toImage();
      box.SetPlaceholder("");
      const QImage empty = box.Widget()->grab().toImage();
      box.SetPlaceholder("Testing Company");
      int differing = 0;
      for (int y = 0; y < named.height(); ++y)
        for (int x = 0; x < named.width(); ++x) differing += named.pixel(x, y) != empty.pixel(x, y);
      // More than 50 differing pixels between the two grabs shows that the placeholder text is
      // drawn.
      EXPECT_GT(differing, 50);

      // Picking a listed carrier shows it, and the greyed name goes.
      box.SetItemIndex(0);
      box.OnSelect(&box);
      EXPECT_EQ(window.CarrierID(), "ACME");
      EXPECT_EQ(box.Text(), "Acme Mutual");
      // Selecting a listed carrier clears the placeholder.
      EXPECT_EQ(box.Placeholder(), "");
      window.Close();
    });
    window.Start();
    EXPECT_TRUE(shown);
    window.EndRun();
  }
}

TEST_F(MainWindowTest, ACaptionHoldingEqualsSignsChangesNeitherTheRowsSplitNorWhatApplyStores) {
  // Adds to the shipped defaults a carrier whose caption contains '=' and whose value also
  // contains one.
  std::string shipped = rater_.Read("DATA/Carrierd.xml");
  shipped.insert(shipped.find("</Carriers>"),
                 "<EQUALS Description=\"Equals Mutual\"><QuoteFile SCOPE=\"APP\" "
                 "OPTIONS=\"CAPTION=Quote file (when no file= is given)\">DATA\\q=1.xml</QuoteFile></EQUALS>");
  rater_.Write("DATA/Carrierd.xml", shipped);
  SetCommandLine({"carrierid=equals"});
  EXPECT_TRUE(StartWindow([&] {
    ASSERT_EQ(Rows().size(), 1u);
    // The '=' in the caption is shown as a full-width equals sign (U+FF1D), so the key=value split
    // of the row stays at the real separator.
    EXPECT_EQ(window_.vleSettings->Cells(0, 0), "Quote file (when no file\uFF1D is given)");
    EXPECT_EQ(window_.vleSettings->Cells(1, 0), "DATA\\q=1.xml");
    window_.btnApply->Click();
    // The value keeps its plain '=' when Apply stores it.
    EXPECT_EQ(UserValue("Carriers/EQUALS", "QuoteFile"), "DATA\\q=1.xml");
    window_.vleSettings->SetCells(1, 0, "DATA\\other.xml");
    window_.btnApply->Click();
    EXPECT_EQ(UserValue("Carriers/EQUALS", "QuoteFile"), "DATA\\other.xml");
    EXPECT_EQ(window_.vleSettings->Cells(0, 0), "Quote file (when no file\uFF1D is given)");
  }));
}

// The cell as the grid draws it, into an image of the cell's size.
QImage PaintedCell(TfrmMain& window, int col, int row) {
  // Magenta marks any pixel the grid leaves unpainted. The translation maps the cell's top-left
  // corner to the image origin.
  const tk::TRect rect = window.vleSettings->CellRect(col, row);
  QImage image(rect.Width(), rect.Height(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter painter(&image);
  painter.translate(-rect.Left, -rect.Top);
  window.vleSettings->PaintCell(&painter, col, row, rect.ToQRect(), {});
  return image;
}

TEST_F(MainWindowTest, GridDrawsDividersReadOnlyAndEncryptedRows) {
  SetCommandLine({"carrierid=acme"});
  EXPECT_TRUE(StartWindow([&] {
    window_.pcPages->SetActivePage(window_.tsSettings);
    Pump(50);
    // Divider: the button face across the value cell, bold heading in the middle.
    const QImage divider = PaintedCell(window_, 1, 0);
    // The divider's value cell is mostly button face.
    EXPECT_GT(PixelsOf(divider, tk::ColorToQColor(tk::clBtnFace).rgb()), divider.width() * divider.height() / 2);
    // Read-only value: grey text.
    EXPECT_GT(PixelsOf(PaintedCell(window_, 1, 1), qRgb(128, 128, 128)), 0);
    EXPECT_EQ(PixelsOf(PaintedCell(window_, 1, 2), qRgb(128, 128, 128)), 0);
    // Encrypted value: drawn as one star per character, exactly as a plain "****".
    const QImage secret = PaintedCell(window_, 1, 3);
    window_.vleSettings->SetCells(1, 2, "****");
    // The four-character secret draws exactly like a plain "****", one star per character.
    EXPECT_EQ(secret, PaintedCell(window_, 1, 2));
  }));
}

TEST_F(MainWindowTest, EncryptedValueIsEditedInTheMaskedEditorAndReadOnlyRowsCannotBeSelected) {
  SetCommandLine({"carrierid=acme"});
  EXPECT_TRUE(StartWindow([&] {
    window_.pcPages->SetActivePage(window_.tsSettings);
    Pump(50);
    window_.vleSettings->SetRow(2);
    window_.vleSettings->SetRow(1);  // read-only: refused
    EXPECT_EQ(window_.vleSettings->Row(), 2);
    EXPECT_FALSE(window_.meEditor->Visible());

    window_.vleSettings->SetCol(1);
    // Selecting the encrypted row in the value column opens the masked editor over it.
    window_.vleSettings->SetRow(3);
    ASSERT_EQ(window_.vleSettings->Row(), 3);
    EXPECT_TRUE(window_.meEditor->Visible());
    EXPECT_EQ(window_.meEditor->Text(), "abcd");
    EXPECT_EQ(window_.meEditor->PasswordChar(), QChar('*'));
    window_.meEditor->SetText("wxyz12");
    std::uint16_t key = tk::VK_UP;
    // Up commits the edit and is consumed (the key is zeroed). The editor hides, and the change
    // enables Apply.
    window_.meEditor->OnKeyDown(window_.meEditor, key, {});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(window_.vleSettings->Cells(1, 3), "wxyz12");
    EXPECT_FALSE(window_.meEditor->Visible());
    EXPECT_TRUE(window_.btnApply->Enabled());
  }));
}

TEST_F(MainWindowTest, ColourPulseRunsWhenTheScriptsSwitchItOn) {
  // `APPVAR_DemoToggle`=1 in the application layer switches the pulse on at start-up.
  WriteApplicationLayer("<System><GLOBALS><APPVAR_DemoToggle>1</APPVAR_DemoToggle></GLOBALS></System>");
  SetCommandLine({"carrierid=acme"});
  EXPECT_TRUE(StartWindow([&] {
    EXPECT_TRUE(window_.tiShowDynamic->Enabled());
    EXPECT_EQ(window_.tiShowDynamic->Interval(), 20);
    EXPECT_EQ(window_.DemoColor(), 0x0000FFu);
    EXPECT_EQ(window_.pnlResponse->BorderWidth(), 8);
    EXPECT_EQ(window_.pnlResponse->BevelInner(), tk::bvLowered);
    ASSERT_TRUE(WaitUntil([&] { return window_.Pulse().Level() >= 50; }));
    // Once the level rises, the title's colour has moved away from `clWindow`.
    EXPECT_NE(window_.lblTitle->Color(), tk::clWindow);
  }));
}

TEST_F(MainWindowTest, BadDemoToggleEndsTheStartUpWithItsConversionError) {
  // "perhaps" is not a boolean text, so the `ConvertError` from `StrToBoolText` escapes `Start`.
  WriteApplicationLayer("<System><GLOBALS><APPVAR_DemoToggle>perhaps</APPVAR_DemoToggle></GLOBALS></System>");
  SetCommandLine({"carrierid=acme"});
  EXPECT_THROW(StartWindow(), platform::ConvertError);
}

TEST_F(MainWindowTest, EndOfRunDeletesThePagesWhenAsked) {
  WriteApplicationLayer("<System><GLOBALS><APPVAR_DeleteTempFilesOnClose>1</APPVAR_DeleteTempFilesOnClose></GLOBALS></System>");
  SetCommandLine({"carrierid=acme", "silent=1"});
  temp_.Write("other.txt", "stays");
  EXPECT_FALSE(StartWindow());
  bool page = false;
  for (const auto& entry : std::filesystem::directory_iterator(temp_.Path()))
    page |= entry.path().filename().string().starts_with("ZUV");
  // The silent run left at least one page file named with the "ZUV" prefix in the temporary
  // folder.
  EXPECT_TRUE(page);
  // With `APPVAR_DeleteTempFilesOnClose` set, `EndRun` deletes the "ZUV" files and leaves the
  // other files alone.
  window_.EndRun();
  for (const auto& entry : std::filesystem::directory_iterator(temp_.Path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("ZUV")) << entry.path();
  EXPECT_EQ(temp_.Read("other.txt"), "stays");
}

TEST_F(MainWindowTest, IntegrationModeRunsItsOperationWithoutShowingTheWindow) {
  SetCommandLine({}, "Quorin.exe");
  // The integration operation runs without showing the window or starting a browser engine.
  window_.StartProcessIntegration();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Integration reached for 12345."});
  EXPECT_FALSE(window_.Visible());
  EXPECT_FALSE(window_.wbResponse->EngineStarted());
  window_.EndRun();
  // The end of the run saved the GLOBALS with the window's initial bounds.
  EXPECT_EQ(UserValue("System/GLOBALS", "APPVAR_GlobalWindowWidth"), std::to_string(window_.Width()));
}

}  // namespace
}  // namespace zuv
