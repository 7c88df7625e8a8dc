/*
 * The upload program's main window. It builds its controls in code and wires events to handlers
 * that run named scripts for the current carrier through the Transformer calls (connect, load and
 * save settings, load defaults). It shows the response and support pages, a settings grid and the
 * log. Start runs the interactive mode, with an optional auto-connect before the modal show, and
 * StartProcessIntegration runs the integration mode. EndRun saves settings and window position and
 * stops the processor exactly once, called from the destructor if not earlier. While an operation
 * runs, an input gate lets only reading and closing through and shows a timed refusal note in the
 * status line.
 */
#include "upvex/gui/main_window.h"

#include <fmt/format.h>

#include <QEvent>
#include <QTimer>
#include <QVariant>
#include <exception>
#include <functional>
#include <initializer_list>

#include "foundation/acord_format.h"
#include "foundation/general.h"
#include "foundation/logger.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "toolkit/application.h"
#include "toolkit/color.h"
#include "toolkit/guard.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "upvex/gui/message_pump.h"
#include "upvex/gui/program_mode.h"
#include "upvex/gui/request_bridge.h"
#include "upvex/gui/window_screenshot.h"
#include "upvex/integration_run.h"

namespace zuv {

namespace {

constexpr std::string_view kWindowLogPrefix = "(upvexmain) ";
constexpr std::string_view kTitle = "Corvana Web Services Upload";

// Every window log line carries the "(upvexmain) " prefix, which tells it apart in the transformer
// log.
void Log(std::string_view text) { TransformerLog(fmt::format("{}{}", kWindowLogPrefix, text)); }

// A run variable read as a switch: "1", "-1", "X", "T", "TRUE", "Y", "YES" are on, empty text,
// "0", "F", "FALSE", "N", "NO" off; any other text raises the conversion error.
bool SwitchOf(std::string_view name) { return zuvBoolStrToXMLBool(TransformerRunVariable(name)) == "1"; }

// A run variable read as a whole number; empty text counts as 0.
std::int32_t IntegerOf(std::string_view name) {
  const std::string text = TransformerRunVariable(name);
  return text.empty() ? 0 : platform::StrToInt(text);
}

bool AskOkCancel(const std::string& text, const std::string& caption,
                 platform::MsgDlgButton defaultButton = platform::mbOK) {
  platform::MessageRequest request;
  request.text = text;
  request.caption = caption;
  request.type = platform::MsgDlgType::Confirmation;
  request.buttons = platform::mbOK | platform::mbCancel;
  request.defaultButton = defaultButton;
  // Only an OK result counts; Cancel or any other way of closing the box gives false.
  return platform::Dialogs().ShowMessage(request) == platform::ModalResult::OK;
}

// How long the status line shows that a request of the user was refused before it shows
// the running operation's status again.
constexpr int kRefusalShownMs = 3000;

// Sees the window's close requests (title bar, window menu, Alt+F4) before the form acts on
// them.
class WindowCloseWatcher : public QObject {
 public:
  WindowCloseWatcher(QObject* parent, std::function<void()> onClose)
      : QObject(parent), onClose_(std::move(onClose)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) onClose_();
    // Returning false lets the close event go on to the form, so OnCloseQuery still decides; the
    // watcher only learns of the close first.
    return false;
  }

 private:
  std::function<void()> onClose_;
};

// The status line's note for a request refused while an operation runs.
std::string RefusalNote(std::string_view what) {
  return fmt::format("{} ignored: please wait until the running operation has ended.", what);
}

std::string CaptionOf(const tk::TComponent* component) {
  // A component without a Caption property gives an empty string, and so does null.
  return component ? component->property("Caption").toString().toStdString() : std::string();
}

// Runs `action` when the scope ends, also on the way out of an exception.
template <class F>
class Finally {
 public:
  explicit Finally(F action) : action_(std::move(action)) {}
  ~Finally() { action_(); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  F action_;
};

}  // namespace

TfrmMain::TfrmMain(tk::TComponent* owner) : tk::TForm(owner) {
  SetName("frmMain");
  CreateComponents();
  Log(fmt::format("Event {}", "FormCreate"));
  InitializeControls();
  WireEvents();
}

TfrmMain::~TfrmMain() {
  // A destructor must not throw, so a failure of EndRun goes to the application's handler, and
  // anything not derived from std::exception is dropped.
  if (!FRunEnded) {
    try {
      EndRun();
    } catch (const std::exception& e) {
      tk::Application().HandleException(e);
    } catch (...) {
    }
  }
}

void TfrmMain::CreateComponents() {
  using tk::Make;
  SetClientWidth(485);
  SetClientHeight(339);
  SetKeyPreview(true);

  pnlHeader = Make<tk::TPanel>(this, this, "pnlHeader");
  pnlHeader->SetAlign(tk::alTop);
  pnlHeader->SetHeight(57);
  pnlHeader->SetColor(tk::clWindow);
  pnlHeader->SetBevelOuter(tk::bvNone);
  lblTitle = Make<tk::TLabel>(this, pnlHeader, "lblTitle");
  lblTitle->SetAutoSize(false);
  lblTitle->SetBounds(16, 10, 358, 17);
  lblTitle->Font()->SetStyle(tk::fsBold);
  lblTitle->Font()->SetHeight(-13);
  lblSubtitle = Make<tk::TLabel>(this, pnlHeader, "lblSubtitle");
  lblSubtitle->SetAutoSize(false);
  lblSubtitle->SetBounds(32, 30, 342, 27);
  lblSubtitle->SetWordWrap(true);
  aniWork = Make<tk::TAnimate>(this, pnlHeader, "aniWork");
  // Placed 4 pixels from the right edge of the 485-wide client and anchored right, so it follows
  // the edge when the window grows.
  aniWork->SetBounds(485 - 50 - 4, 4, 50, 50);
  aniWork->SetAnchors(tk::TAnchors(tk::akTop) | tk::akRight);

  pnlFooter = Make<tk::TPanel>(this, this, "pnlFooter");
  pnlFooter->SetAlign(tk::alBottom);
  pnlFooter->SetHeight(37);
  pnlFooter->SetBevelOuter(tk::bvNone);
  Bevel1 = Make<tk::TBevel>(this, pnlFooter, "Bevel1");
  Bevel1->SetAlign(tk::alTop);
  Bevel1->SetHeight(3);
  Bevel1->SetShape(tk::bsTopLine);
  // Two lines of the status font fit between the separator and the footer's lower edge, and
  // the line grows with the window up to the buttons.
  lblStatus = Make<tk::TLabel>(this, pnlFooter, "lblStatus");
  lblStatus->SetAutoSize(false);
  lblStatus->SetBounds(2, 3, 324, 34);
  lblStatus->SetAnchors(tk::TAnchors(tk::akLeft) | tk::akTop | tk::akRight);
  lblStatus->SetAlignment(tk::taCenter);
  lblStatus->SetLayout(tk::tlCenter);
  lblStatus->SetWordWrap(true);
  lblStatus->Font()->SetStyle(tk::fsBold);
  lblStatus->Font()->SetHeight(-13);
  lblStatus->Font()->SetColor(tk::clBackground);
  btnClose = Make<tk::TButton>(this, pnlFooter, "btnClose");
  btnClose->SetCaption("Close");
  btnClose->SetBounds(406, 7, 75, 25);
  btnClose->SetAnchors(tk::TAnchors(tk::akTop) | tk::akRight);
  btnConnect = Make<tk::TButton>(this, pnlFooter, "btnConnect");
  btnConnect->SetCaption("Connect");
  btnConnect->SetBounds(328, 7, 75, 25);
  btnConnect->SetAnchors(tk::TAnchors(tk::akTop) | tk::akRight);

  Panel4 = Make<tk::TPanel>(this, this, "Panel4");
  Panel4->SetAlign(tk::alTop);
  Panel4->SetHeight(8);
  Panel4->SetBevelOuter(tk::bvNone);

  pcPages = Make<tk::TPageControl>(this, this, "pcPages");
  pcPages->SetMultiLine(true);
  tsResponse = Make<tk::TTabSheet>(this, pcPages, "tsResponse");
  tsResponse->SetCaption("Response");
  pnlResponse = Make<tk::TPanel>(this, tsResponse, "pnlResponse");
  pnlResponse->SetAlign(tk::alClient);
  wbResponse = Make<tk::TWebBrowser>(this, pnlResponse, "wbResponse");
  tsSupport = Make<tk::TTabSheet>(this, pcPages, "tsSupport");
  tsSupport->SetCaption("Support");
  pnlSupport = Make<tk::TPanel>(this, tsSupport, "pnlSupport");
  pnlSupport->SetAlign(tk::alClient);
  wbSupport = Make<tk::TWebBrowser>(this, pnlSupport, "wbSupport");

  tsSettings = Make<tk::TTabSheet>(this, pcPages, "tsSettings");
  tsSettings->SetCaption("Settings");
  Panel1 = Make<tk::TPanel>(this, tsSettings, "Panel1");
  Panel1->SetAlign(tk::alTop);
  Panel1->SetHeight(33);
  Panel1->SetBevelOuter(tk::bvNone);
  cbDescription = Make<tk::TComboBox>(this, Panel1, "cbDescription");
  cbDescription->SetBounds(4, 6, 321, 21);
  btnApply = Make<tk::TButton>(this, Panel1, "btnApply");
  btnApply->SetCaption("Apply");
  btnApply->SetBounds(330, 4, 70, 25);
  btnDefault = Make<tk::TButton>(this, Panel1, "btnDefault");
  btnDefault->SetCaption("Default");
  btnDefault->SetBounds(404, 4, 70, 25);
  Panel2 = Make<tk::TPanel>(this, tsSettings, "Panel2");
  Panel2->SetAlign(tk::alClient);
  Panel2->SetBevelOuter(tk::bvNone);
  vleSettings = Make<tk::TValueListEditor>(this, Panel2, "vleSettings");
  vleSettings->SetAlign(tk::alClient);
  vleSettings->SetColWidths(0, 150);
  vleSettings->SetColWidths(1, 328);
  meEditor = Make<tk::TMaskEdit>(this, Panel2, "meEditor");

  tsLog = Make<tk::TTabSheet>(this, pcPages, "tsLog");
  tsLog->SetCaption("Log");
  memLog = Make<tk::TMemo>(this, tsLog, "memLog");
  memLog->SetAlign(tk::alClient);

  // The popup and its Debug item have no parent control; the menu appears only through
  // btnCloseMouseDown.
  pmPages = Make<tk::TPopupMenu>(this, nullptr, "pmPages");
  miDebug = Make<tk::TMenuItem>(this, nullptr, "miDebug");
  miDebug->SetCaption("Debug");
  pmPages->Items()->Add(miDebug);
  // The timer drives the colour pulse; ApplyDemoSettings sets its interval and turns it on or off.
  tiShowDynamic = Make<tk::TTimer>(this, nullptr, "tiShowDynamic");
}

void TfrmMain::InitializeControls() {
  // The outer size of 500 by 380 is set after CreateComponents has fixed the client size.
  SetBounds(Left(), Top(), 500, 380);
  tk::Application().SetTitle(std::string(kTitle));
  SetCaption(std::string(kTitle));
  lblTitle->SetCaption(std::string(kTitle));
  lblSubtitle->SetCaption("");
  lblStatus->SetCaption("Initializing...");

  const std::string clip = platform::ProgramFolder() + "Upload.avi";
  if (platform::FileExists(clip)) {
    // The animation file is optional: when it is missing nothing is loaded, and a load error is
    // swallowed.
    try {
      aniWork->SetFileName(clip);
    } catch (const std::exception&) {
      // An animation that cannot be used only means there is none.
    }
  }
  SetBusyAnimation(false);

  memLog->SetScrollBars(tk::ssBoth);
  memLog->SetReadOnly(true);
  wbResponse->SetAlign(tk::alClient);
  wbSupport->SetAlign(tk::alClient);
  pcPages->SetStyle(tk::tsFlatButtons);
  pcPages->SetAlign(tk::alClient);
  pcPages->SetActivePage(tsResponse);

  cbDescription->SetStyle(tk::csDropDownList);

  vleSettings->SetDisplayOptions(tk::TDisplayOptions(tk::doAutoColResize) | tk::doKeyColFixed);
  vleSettings->SetOptions(vleSettings->Options() | tk::goTabs);
  vleSettings->TitleCaptions()->Clear();
  vleSettings->TitleCaptions()->Add("Setting");
  vleSettings->TitleCaptions()->Add("Value");
  vleSettings->SetTabStop(false);

  meEditor->SetPasswordChar(QChar('*'));
  meEditor->SetVisible(false);
  meEditor->SetBorderStyle(tk::bsNone);
  meEditor->SetTabStop(false);
  meEditor->SetAutoSize(false);

  miDebug->SetAutoCheck(true);
  btnConnect->SetVisible(false);
  btnApply->SetEnabled(false);
  tiShowDynamic->SetEnabled(false);

  // Parented to the window, so Qt frees it with the form; it is single-shot, and every ShowRefusal
  // restarts its three seconds.
  FRefusalTimer = new QTimer(this);
  FRefusalTimer->setSingleShot(true);
  FRefusalTimer->setInterval(kRefusalShownMs);
}

void TfrmMain::WireEvents() {
  // The gate gets three callbacks: whether an operation runs, whether a control may still take
  // input then, and what to do with input it holds back.
  SetInputGate({[] { return TransformerBusy(); },
                [this](tk::TComponent* target) { return UsableWhileBusy(target); },
                [this](tk::TComponent* target) { RefuseWhileBusy(target); }});
  // The watcher is parented to the widget it watches and is freed with it; it cancels a running
  // operation as soon as a close is requested.
  Widget()->installEventFilter(new WindowCloseWatcher(Widget(), [this] { ClosingByUser(); }));
  // Every way of closing the window asks first when settings are unsaved.
  OnCloseQuery = [this](tk::TComponent*, bool& canClose) { canClose = ConfirmSaveChanges(); };
  QObject::connect(FRefusalTimer, &QTimer::timeout, this, [this] { RestoreStatusAfterRefusal(); });
  OnShow = [this](tk::TComponent*) { FormShow(); };
  OnKeyDown = [this](tk::TComponent*, std::uint16_t& key, tk::TShiftState shift) { FormKeyDown(key, shift); };
  btnConnect->OnClick = [this](tk::TComponent* sender) { btnConnectClick(sender); };
  btnApply->OnClick = [this](tk::TComponent* sender) { btnApplyClick(sender); };
  btnDefault->OnClick = [this](tk::TComponent* sender) { btnDefaultClick(sender); };
  btnClose->OnClick = [this](tk::TComponent* sender) { btnCloseClick(sender); };
  btnClose->OnMouseDown = [this](tk::TComponent*, tk::TMouseButton button, tk::TShiftState shift, int x, int y) {
    btnCloseMouseDown(button, shift, x, y);
  };
  cbDescription->OnSelect = [this](tk::TComponent*) { cbDescriptionSelect(); };
  miDebug->OnClick = [this](tk::TComponent* sender) { miDebugClick(sender); };
  tsLog->OnShow = [this](tk::TComponent*) { tsLogShow(); };
  tiShowDynamic->OnTimer = [this](tk::TComponent*) { tiShowDynamicTimer(); };
  wbResponse->OnBeforeNavigate2 = [this](tk::TComponent*, const std::string& url, bool& cancel) {
    wbResponseBeforeNavigate2(url, cancel);
  };
  wbResponse->OnDocumentComplete = [this](tk::TComponent*, const std::string&) { wbResponseDocumentComplete(); };
  vleSettings->OnDrawCell = [this](tk::TComponent*, int col, int row, tk::TRect rect, tk::TGridDrawState state) {
    vleSettingsDrawCell(col, row, rect, state);
  };
  vleSettings->OnSelectCell = [this](tk::TComponent*, int col, int row, bool& canSelect) {
    vleSettingsSelectCell(col, row, canSelect);
  };
  // Any edit in the grid enables Apply, and Apply's enabled state is what marks settings as
  // unsaved everywhere else in the form.
  vleSettings->OnStringsChange = [this](tk::TComponent*) { btnApply->SetEnabled(true); };
  meEditor->OnExit = [this](tk::TComponent*) { meEditorExit(); };
  meEditor->OnKeyDown = [this](tk::TComponent*, std::uint16_t& key, tk::TShiftState shift) {
    meEditorKeyDown(key, shift);
  };
}

// --- The two modes

void TfrmMain::Start() {
  // TransformerStart comes before any script below is run or any run variable is read.
  TransformerStart(*this);
  btnConnect->Show();
  const bool actionFile = IsIntegrationActionFile();
  const std::string carrier = TransformerRunVariable("Parameter_CarrierID");
  LoadCarrierSettings(carrier);
  // Read after the carrier load, so the value the load script left in the run variables counts.
  FSilent = SwitchOf("APPVAR_Silent");
  // Click on the auto-check item toggles it and runs miDebugClick, which switches debug mode and
  // reloads the carrier.
  if (TransformerDebugAtStart()) miDebug->Click();
  bool autoConnect = SwitchOf("APPVAR_AutoConnect");
  if (!FSilent) {
    // Without a carrier on the command line there is no auto-connect, and the last-used carrier is
    // loaded unless the first load already selected it.
    if (carrier.empty()) {
      autoConnect = false;
      const std::string last = TransformerRunVariable("APPVAR_LastCarrierID");
      if (!last.empty() && last != FCarrierID) {
        FCarrierID = last;
        LoadCarrierSettings(FCarrierID);
      }
    }
    RestoreWindowPosition();
  }
  ApplyDemoSettings();
  if (FSilent || autoConnect) {
    // A silent run connects with the window hidden; an auto-connect shows the window meanwhile.
    SetVisible(!FSilent);
    tk::Screen().SetCursor(tk::crHourGlass);
    {
      // The hour-glass is reset even when the Connect throws.
      Finally pointer([] { tk::Screen().SetCursor(tk::crDefault); });
      btnConnect->Click();
    }
    // With an action file, the run ends after the start-up Connect instead of showing the window
    // modally.
    if (actionFile) FSilent = true;
  }
  // A window the user closed while the start-up Connect ran stays closed.
  if (!FSilent && !FClosedDuringOperation) {
    // Hidden first, because the auto-connect may have shown it, so ShowModal starts from a hidden
    // window.
    Hide();
    if (NobodySeesTheRun()) {
      // Without a display nobody could close the window: it ends as Close would end it.
      platform::Dialogs().ShowMessage({"The window was not shown: no display is available.",
                                       std::string(kTitle), platform::MsgDlgType::Information,
                                       platform::mbOK, platform::mbOK});
      return;
    }
    ShowModal();
  }
}

void TfrmMain::StartProcessIntegration() {
  TransformerStart(*this);
  // The integration run shows most of its failures itself; they fail the run all the same.
  const int handledBefore = HandledIntegrationFailures();
  // A run fails when the process call fails or when the count of failures the run handled itself
  // has grown. With 2 before and 3 after, it fails even though processed is true.
  const bool processed = TransformerProcess("12345", "APPVAR_StartIntegration");
  NoteOutcome(processed && HandledIntegrationFailures() == handledBefore);
}

void TfrmMain::EndRun() {
  if (FRunEnded) return;
  // Set before any work, so the destructor's call does nothing after an earlier EndRun, even one
  // that threw.
  FRunEnded = true;
  Log(fmt::format("Event {}", "FormDestroy"));
  std::exception_ptr failure;
  try {
    if (!FSilent) {
      const std::string carrier = FCarrierID;  // the GLOBALS load may change it
      // Window position and last carrier are set as run variables between the load and the save,
      // so the load cannot overwrite them before the save.
      if (!TransformerProcess("GLOBALS", "APPVAR_UpvexLoadSettings")) NoteFailure();
      SaveWindowPosition();
      TransformerSetRunVariable("APPVAR_LastCarrierID", carrier);
      if (!TransformerProcess("GLOBALS", "APPVAR_UpvexSaveSettingsVARS")) NoteFailure();
    }
    // Temporary files are deleted in silent runs too.
    if (SwitchOf("APPVAR_DeleteTempFilesOnClose")) DeleteTempFiles("ZUV*.*");
  } catch (...) {
    // The failure is kept so that the shutdown below still runs; it is rethrown only at the end.
    failure = std::current_exception();
  }
  // Stopped in every case: the processor's end writes the process log.
  tiShowDynamic->SetEnabled(false);
  TransformerStop();
  EmptyGrid();
  // The global log is saved after the processor has stopped and written its process log.
  SaveToDisk(GlobalLogger());
  ClearSettings();
  FCarrierList.clear();
  if (failure) std::rethrow_exception(failure);
}

// --- Events

void TfrmMain::FormShow() {
  // Only the first show does the deferred work; later shows do nothing.
  if (!FFirstShow) return;
  FFirstShow = false;
  // The window is on screen once this event has run.
  QTimer::singleShot(0, Widget(), [this] { tk::Guarded([this] { FirstShown(); }); });
}

void TfrmMain::FirstShown() {
  // Both browser pages come into being before a script fills them.
  tk::TTabSheet* active = pcPages->ActivePage();
  pcPages->SetActivePage(tsResponse);
  pcPages->SetActivePage(tsSupport);
  // The page that was active before is shown again afterwards.
  pcPages->SetActivePage(active);
}

void TfrmMain::FormKeyDown(std::uint16_t& Key, tk::TShiftState Shift) {
  // Only Ctrl alone counts: Ctrl+Shift+S or Ctrl+Alt+S do nothing here.
  const tk::TShiftState keys = Shift & (tk::TShiftState(tk::ssShift) | tk::ssAlt | tk::ssCtrl);
  if (keys == tk::TShiftState(tk::ssCtrl) && Key == 'S') {
    PressControl(btnApply);
    // Setting Key to 0 keeps the key from reaching the focused control.
    Key = 0;
  }
}

namespace {

// The event's sender as the log names it: its class name and caption.
std::string SenderText(tk::TComponent* Sender) {
  return fmt::format("{} {}", Sender ? Sender->ClassName() : std::string(), CaptionOf(Sender));
}

}  // namespace

void TfrmMain::LogEvent(tk::TComponent* Sender) { Log(SenderText(Sender)); }

// While an operation runs, its script waits in the event pump: a second operation would take
// over the running one's carrier and operation, and a setting edited meanwhile would be lost
// to the operation's reload. The person can still read the pages and the log, and close the
// window, which cancels the operation, unless settings are unsaved: they cannot be saved now.
bool TfrmMain::UsableWhileBusy(tk::TComponent* target) const {
  // The window and the Close button are usable during an operation only when no settings are
  // unsaved, since closing would lose them.
  if (target == this || target == btnClose) return !btnApply->Enabled();
  for (const tk::TComponent* reading : std::initializer_list<const tk::TComponent*>{
           pcPages, tsResponse, tsSupport, tsSettings, tsLog, pnlResponse, pnlSupport, wbResponse, wbSupport, memLog})
    if (target == reading) return true;
  return false;
}

std::string TfrmMain::RefusedRequest(tk::TComponent* target) const {
  if (target == this) return "Close";
  if (target == cbDescription) return "Carrier choice";
  if (target == vleSettings || target == meEditor) return "Setting change";
  if (target == pmPages) return "Menu choice";
  if (target == btnConnect || target == btnApply || target == btnDefault || target == btnClose)
    return CaptionOf(target);
  // An empty name means the input is held back with no note and no log line, which is what happens
  // for controls not listed here.
  return {};
}

void TfrmMain::RefuseWhileBusy(tk::TComponent* target) {
  const std::string what = RefusedRequest(target);
  if (what.empty()) return;
  Log(SenderText(target) + " ignored: an operation is running");
  // Said once while its note stands, however often the key repeats.
  if (FRefusalShown != RefusalNote(what)) TransformerReportRefused(what);
  ShowRefusal(what);
}

// The refusal stands in the status line for a few seconds, then the running operation's own
// status comes back (unless the status changed meanwhile).
void TfrmMain::ShowRefusal(const std::string& what) {
  const std::string refusal = RefusalNote(what);
  const std::string current = lblStatus->Caption();
  // The status to restore is taken only when the line does not already show the standing note, so
  // a second refusal within three seconds keeps the status from before the first.
  if (!FRefusalShown || current != *FRefusalShown) FStatusBeforeRefusal = current;
  FRefusalShown = refusal;
  lblStatus->SetCaption(refusal);
  FRefusalTimer->start();
}

void TfrmMain::RestoreStatusAfterRefusal() {
  // A status the operation set meanwhile is left as it is; the note is forgotten either way.
  if (FRefusalShown && lblStatus->Caption() == *FRefusalShown) lblStatus->SetCaption(FStatusBeforeRefusal);
  FRefusalShown.reset();
}

void TfrmMain::ClosingByUser() {
  // Closing while idle needs no cancel; when busy, the flag also keeps Start from showing the
  // window modally afterwards.
  if (!TransformerBusy()) return;
  Log("Window closed: the running operation is cancelled");
  FClosedDuringOperation = true;
  TransformerCancel();
}

void TfrmMain::NoteOutcome(bool succeeded) { FRunFailed = !succeeded; }

void TfrmMain::NoteFailure() { FRunFailed = true; }

void TfrmMain::btnConnectClick(tk::TComponent* Sender) {
  LogEvent(Sender);
  // Unsaved settings are first saved through Apply; a declined or impossible save stops the
  // Connect.
  if (!ConfirmSaveChanges()) return;
  auto* control = dynamic_cast<tk::TControl*>(Sender);
  if (control) control->SetEnabled(false);
  SetBusyAnimation(true);
  const bool applyEnabled = btnApply->Enabled();
  // One pass of the event loop lets the disabled button and the animation paint before the
  // blocking script runs.
  ProcessMessagesOnce();
  // Apply is put back to its state from before the Connect, whatever the script did to it, and the
  // sender is re-enabled even when the script throws.
  Finally restore([&] {
    if (control) control->SetEnabled(true);
    SetBusyAnimation(false);
    btnApply->SetEnabled(applyEnabled);
  });
  // wbResponseBeforeNavigate2 sets this when this Connect navigates, and that decides below
  // whether the page is cleared.
  FResponseShown = false;
  const bool connected = TransformerProcess(FCarrierID, "APPVAR_UpvexConnect");
  NoteOutcome(connected);
  if (connected) {
    SaveScreenshotWhenAsked();
    // Silent is read again because the connect script may set it; a silent or auto-close run
    // closes the window after success.
    FSilent = SwitchOf("APPVAR_Silent");
    if (FSilent)
      Close();
    else if (SwitchOf("APPVAR_AutoClose"))
      Close();
  } else {
    lblStatus->SetCaption("Communication not complete.");
    // A page this Connect showed may hold what the carrier already did (an issued quote):
    // it stays. Only an earlier Connect's page is cleared.
    if (!FResponseShown) wbResponse->Navigate("");
    // After a failure the window stays open so the person can see the status.
    FSilent = false;
  }
}

void TfrmMain::btnApplyClick(tk::TComponent* Sender) {
  LogEvent(Sender);
  // Apply stays disabled after a successful save, which is how the form knows nothing is unsaved.
  if (auto* control = dynamic_cast<tk::TControl*>(Sender)) control->SetEnabled(false);
  btnConnect->SetEnabled(false);
  {
    Finally restore([&] { btnConnect->SetEnabled(true); });
    if (!TransformerProcess(FCarrierID, "APPVAR_UpvexSaveSettings")) {
      NoteFailure();
      lblStatus->SetCaption("Attempt to save settings failed.");
      EmptyGrid();
      btnApply->SetEnabled(false);
    }
  }
  ApplyDemoSettings();
}

void TfrmMain::btnDefaultClick(tk::TComponent* Sender) {
  // Declining still reapplies the demo settings below; only the load of defaults is skipped.
  if (AskOkCancel("Default settings will be loaded. Continue?", "Continue?")) {
    LogEvent(Sender);
    auto* control = dynamic_cast<tk::TControl*>(Sender);
    if (control) control->SetEnabled(false);
    Finally restore([&] {
      if (control) control->SetEnabled(true);
    });
    if (TransformerProcess(FCarrierID, "APPVAR_UpvexLoadDefaults")) {
      // Loaded defaults are not saved yet, so Apply is enabled to mark them as unsaved.
      btnApply->SetEnabled(true);
    } else {
      NoteFailure();
      lblStatus->SetCaption("Attempt to load defaults failed.");
      EmptyGrid();
      btnApply->SetEnabled(false);
    }
  }
  ApplyDemoSettings();
}

void TfrmMain::btnCloseClick(tk::TComponent* Sender) {
  LogEvent(Sender);
  if (!ConfirmSaveChanges()) return;
  // Cancels a running operation first; Close then ends the form.
  ClosingByUser();
  Close();
}

void TfrmMain::btnCloseMouseDown(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y) {
  const tk::TShiftState keys = Shift & (tk::TShiftState(tk::ssShift) | tk::ssAlt | tk::ssCtrl);
  // Only a right click with Ctrl, Alt and Shift all held opens the hidden page menu, placed at the
  // click point in screen coordinates.
  if (Button != tk::mbRight || keys != (tk::TShiftState(tk::ssShift) | tk::ssAlt | tk::ssCtrl)) return;
  const QPoint at = btnClose->Widget()->mapToGlobal(QPoint(X, Y));
  pmPages->Popup(at.x(), at.y());
}

void TfrmMain::cbDescriptionSelect() {
  const int index = cbDescription->ItemIndex();
  // An out-of-range index or a declined save reloads the current carrier instead of the chosen
  // one.
  if (ConfirmSaveChanges() && index >= 0 && index < static_cast<int>(FCarrierList.size()))
    LoadCarrierSettings(FCarrierList[static_cast<std::size_t>(index)].id);
  else
    LoadCarrierSettings(FCarrierID);
}

void TfrmMain::miDebugClick(tk::TComponent* Sender) {
  LogEvent(Sender);
  // AutoCheck has already flipped Checked when this runs, so Checked holds the new state.
  FDebug = miDebug->Checked();
  SetTransformerDebugMode(FDebug);
  if (FDebug) btnConnect->Show();
  TransformerSetRunVariable("APPVAR_Debug", FDebug ? "1" : "0");
  // The carrier is reloaded after APPVAR_Debug has been set to the new state.
  LoadCarrierSettings(FCarrierID);
}

void TfrmMain::tsLogShow() {
  std::vector<std::string> lines;
  LogToStrings(GlobalLogger(), lines, false);
  memLog->Lines()->BeginUpdate();
  memLog->Lines()->Clear();
  for (const std::string& line : lines) memLog->Lines()->Add(line);
  // An empty last line, added and removed, leaves the memo scrolled to its end.
  memLog->Lines()->Add("");
  memLog->Lines()->Delete(memLog->Lines()->Count() - 1);
  memLog->Lines()->EndUpdate();
}

void TfrmMain::tiShowDynamicTimer() {
  FPulse.Tick(FDemoStep);
  // Each tick advances the level by FDemoStep and mixes the demo colour, in 0x00BBGGRR form, with
  // white at the new level.
  const auto colour = static_cast<tk::TColor>(FPulse.Colour(FDemoColor));
  lblTitle->SetColor(colour);
  lblSubtitle->SetColor(colour);
  pnlResponse->SetColor(colour);
  pnlSupport->SetColor(colour);
}

void TfrmMain::wbResponseBeforeNavigate2(const std::string& URL, bool& Cancel) {
  if (wbResponse->Busy()) {
    // A busy browser gets half a second of event pumping to finish before the person is asked; the
    // question defaults to Cancel.
    PumpFor(std::chrono::milliseconds(500));
    if (wbResponse->Busy()) {
      if (!AskOkCancel("There is already communication in progress. By continuing, you will abort "
                       "the current process and start another. You may run the risk of submitting "
                       "multiple requests. Continue?",
                       "Continue?", platform::mbCancel)) {
        // Cancel keeps the running navigation and drops the one requested.
        Cancel = true;
        return;
      }
      wbResponse->Stop();
      Log("Navigation aborted.");
    }
  }
  Log(fmt::format("Navigate request: {}", URL));
  // Marks that this Connect showed a page, so a failed Connect keeps it.
  FResponseShown = true;
  SetBusyAnimation(true);
}

void TfrmMain::wbResponseDocumentComplete() {
  // The animation stops only when the browser reports that it is no longer busy.
  if (!wbResponse->Busy()) SetBusyAnimation(false);
}

// --- Helpers

void TfrmMain::LoadCarrierSettings(const std::string& carrier) {
  // On failure the grid is emptied and Apply disabled, so partly loaded settings cannot be saved;
  // the demo settings are applied in either case.
  if (!TransformerProcess(carrier, "APPVAR_UpvexLoadSettings")) {
    NoteFailure();
    lblStatus->SetCaption("Attempt to load settings failed.");
    EmptyGrid();
    btnApply->SetEnabled(false);
  }
  ApplyDemoSettings();
}

bool TfrmMain::ConfirmSaveChanges() {
  bool result = true;
  if (btnApply->Enabled()) {
    // The changes cannot be saved while an operation runs, so nothing goes on without them.
    if (TransformerBusy()) return false;
    pcPages->SetActivePage(tsSettings);
    result = AskOkCancel("Changes will be saved before proceeding.", "Save Settings?");
    // Clicking Apply runs the save, and result stays true even when that save fails.
    if (result) btnApply->Click();
    Log(fmt::format("Save settings inquiry: {}", result ? "True" : "False"));
  }
  return result;
}

void TfrmMain::ApplyDemoSettings() {
  // DemoColor is a number in 0x00BBGGRR form; empty variables give 0.
  FDemoColor = static_cast<std::uint32_t>(IntegerOf("APPVAR_DemoColor"));
  FDemoStep = IntegerOf("APPVAR_DemoStep");
  tiShowDynamic->SetInterval(IntegerOf("APPVAR_DemoInterval"));
  const std::string toggleText = TransformerRunVariable("APPVAR_DemoToggle");
  // An empty toggle counts as off; any text StrToBoolText cannot read raises its conversion error.
  const bool toggle = StrToBoolText(toggleText.empty() ? "0" : toggleText);
  if (toggle) {
    for (tk::TPanel* panel : {pnlResponse, pnlSupport}) {
      panel->SetBevelInner(tk::bvLowered);
      panel->SetBorderWidth(8);
    }
  } else {
    lblTitle->SetColor(tk::clWindow);
    lblSubtitle->SetColor(tk::clWindow);
    for (tk::TPanel* panel : {pnlResponse, pnlSupport}) {
      panel->SetColor(tk::clBtnFace);
      panel->SetBevelInner(tk::bvNone);
      panel->SetBorderWidth(0);
    }
  }
  // The pulse runs only with the toggle on; with it off, the fixed colours above replace whatever
  // the pulse last painted.
  tiShowDynamic->SetEnabled(toggle);
}

void TfrmMain::RestoreWindowPosition() {
  // Each value is applied only when it is set, and non-numeric text raises StrToInt's error.
  if (FSilent) return;
  const std::string height = TransformerRunVariable("APPVAR_GlobalWindowHeight");
  if (!height.empty()) SetHeight(platform::StrToInt(height));
  const std::string left = TransformerRunVariable("APPVAR_GlobalWindowLeft");
  if (!left.empty()) SetLeft(platform::StrToInt(left));
  const std::string width = TransformerRunVariable("APPVAR_GlobalWindowWidth");
  if (!width.empty()) SetWidth(platform::StrToInt(width));
  const std::string top = TransformerRunVariable("APPVAR_GlobalWindowTop");
  if (!top.empty()) SetTop(platform::StrToInt(top));
}

void TfrmMain::SaveWindowPosition() {
  // Silent runs keep the stored position of the last window that was shown.
  if (FSilent) return;
  TransformerSetRunVariable("APPVAR_GlobalWindowHeight", std::to_string(Height()));
  TransformerSetRunVariable("APPVAR_GlobalWindowLeft", std::to_string(Left()));
  TransformerSetRunVariable("APPVAR_GlobalWindowWidth", std::to_string(Width()));
  TransformerSetRunVariable("APPVAR_GlobalWindowTop", std::to_string(Top()));
}

void TfrmMain::SetBusyAnimation(bool on) {
  try {
    // A failure of the animation is swallowed, so the busy display never stops a handler.
    aniWork->SetActive(on);
  } catch (const std::exception&) {
    // No animation file: nothing to show.
  }
}

void TfrmMain::SaveScreenshotWhenAsked() {
  const char* path = std::getenv("ZUV_SCREENSHOT");
  // An unset or empty ZUV_SCREENSHOT means no screenshot; otherwise its value is the path.
  if (!path || !*path) return;
  SaveWindowScreenshot(*this, *wbResponse, path);
}

}  // namespace zuv
