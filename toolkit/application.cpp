#include "toolkit/application.h"

#include <QEventLoop>
#include <QtGlobal>
#include <cstdlib>

#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/masked_stderr.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/secret_mask.h"
#include "toolkit/font_warm_up.h"
#include "toolkit/form.h"
#include "toolkit/guard.h"
#include "toolkit/qt_dialog_service.h"
#include "toolkit/screen.h"
#include "toolkit/web_browser.h"

namespace tk {

bool NoDisplay() {
  if (qApp) {
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal") return true;
  }
  return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

namespace {

QtMessageHandler unmaskedHandler = nullptr;

// Qt's lines (of every category: its own, the pages' "js" console, the browser engine's) pass
// the secret mask before the handler that writes them.
void MaskedMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const QString masked = QString::fromStdString(platform::MaskSecrets(message.toStdString()));
  if (unmaskedHandler) unmaskedHandler(type, context, masked);
}

void MaskQtMessages() {
  static const bool installed = [] {
    unmaskedHandler = qInstallMessageHandler(MaskedMessage);
    return true;
  }();
  (void)installed;
}

}  // namespace

void ReportHandlerException(const std::exception& error) { Application().HandleException(error); }

void ReportUnknownHandlerException() {
  Application().HandleException(platform::Exception("Unknown exception"));
}

TApplication& Application() {
  static TApplication application;
  return application;
}

TApplication::TApplication() = default;

TApplication::~TApplication() {
  if (qApp)
    Finalize();
  else
    DetachComponents();  // their widgets went with the QApplication
}

void TApplication::Initialize(int& argc, char** argv) {
  if (!QApplication::instance()) {
    // The program's own start: from here on every line on standard error, whoever writes
    // it, passes the secret mask.
    platform::RouteStandardErrorThroughMask();
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    argc_ = &argc;
    // The font configuration is read while Qt starts, and is there for the first control
    // that measures text.
    TFontConfigurationWarmUp fonts;
    ownApp_ = std::make_unique<QApplication>(*argc_, argv);
  }
  Initialize();
}

void TApplication::Initialize() {
  if (hooked_) return;
  hooked_ = true;
  MaskQtMessages();
  InstallDialogService();
  platform::SetEventPump([] { Application().ProcessMessages(); });
  platform::SetScreenCursorHook(
      [](platform::ScreenCursor cursor) { Screen().FollowPlatformCursor(static_cast<int>(cursor)); });
}

void TApplication::Finalize() {
  if (hooked_) {
    platform::SetEventPump(nullptr);
    platform::SetScreenCursorHook(nullptr);
    platform::SetDialogService(nullptr);
    hooked_ = false;
  }
  DestroyComponents();
  TWebBrowser::CloseBrowserWindows();
  mainForm_ = nullptr;
  ownApp_.reset();
}

bool TApplication::IsHeadless() const { return NoDisplay(); }

std::string TApplication::Title() const {
  if (!title_.empty()) return title_;
  return platform::ChangeFileExt(platform::ExtractFileName(platform::ProgramPath()), "");
}

// The title names the program in its own messages only: handed to Qt as the display name,
// the window system would append it to every window's caption.
void TApplication::SetTitle(const std::string& title) { title_ = title; }

void TApplication::ProcessMessages() {
  if (qApp) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleException(const std::exception& error) {
  if (OnException) {
    OnException(this, error);
    return;
  }
  std::string message = error.what();
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  platform::MessageRequest request;
  request.text = message;
  request.caption = Title();
  request.type = platform::MsgDlgType::Error;
  request.buttons = platform::mbOK;
  request.defaultButton = platform::mbOK;
  platform::Dialogs().ShowMessage(request);
}

void TApplication::Run() {
  if (!mainForm_ || !qApp) return;
  mainForm_->Show();
  QApplication::exec();
}

void TApplication::Terminate() {
  if (qApp) QCoreApplication::quit();
}

}  // namespace tk
