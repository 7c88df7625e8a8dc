/*
 * Sends message boxes, input prompts and file-open prompts to one installed DialogService and
 * keeps the screen cursor state; one mutex guards the installed service, the log sink, the cursor
 * and its hook. Until another service is installed, the headless one answers: it writes each
 * request as a line to the error output and to the log sink, and gives the answer that backs out.
 * The scripted service records each request and replays queued answers in order, falling back to
 * the headless answer when its queue is empty. Callbacks are copied under the mutex and called
 * after it is released.
 */
#include "platform/dialogs.h"

#include <mutex>

#include "platform/paths.h"
#include "platform/secret_mask.h"

namespace platform {
namespace {

// Each piece of shared state is a function-local static, made on first use, so it exists whenever
// a dialog function is called.
std::mutex& DialogMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unique_ptr<DialogService>& InstalledService() {
  static std::unique_ptr<DialogService> service = std::make_unique<HeadlessDialogService>();
  return service;
}

std::function<void(const std::string&)>& LogSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

ScreenCursor& CurrentCursor() {
  static ScreenCursor cursor = ScreenCursor::Default;
  return cursor;
}

std::function<void(ScreenCursor)>& CursorHook() {
  static std::function<void(ScreenCursor)> hook;
  return hook;
}

// The application's title: the program's file name without its extension.
std::string ApplicationTitle() {
  return ChangeFileExt(ExtractFileName(ProgramPath()), "");
}

// An empty caption is replaced by the program's file name without its extension.
std::string DialogLine(const std::string& caption, const std::string& text) {
  // A message may quote what a peer sent, secrets included.
  return MaskSecrets((caption.empty() ? ApplicationTitle() : caption) + ": " + text);
}

// The sink is copied under the lock and called outside it, so a sink may call SetDialogLogSink or
// another guarded function without deadlocking on the non-recursive mutex.
void ToLogSink(const std::string& line) {
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(DialogMutex());
    sink = LogSink();
  }
  if (sink) sink(line);
}

void Report(const std::string& caption, const std::string& text) {
  const std::string line = DialogLine(caption, text);
  WriteErrorLine(line);
  ToLogSink(line);
}

// The answer of a box nobody can see: the button that backs out, as closing it would.
ModalResult HeadlessAnswer(MsgDlgButtons buttons) {
  struct Choice {
    MsgDlgButton button;
    ModalResult result;
  };
  // The first match in this order wins, so buttons that back out come before buttons that accept:
  // mbYes|mbNo gives No, mbOK|mbCancel gives Cancel, and no buttons at all give Cancel.
  static constexpr Choice kOrder[] = {
      {mbCancel, ModalResult::Cancel}, {mbNo, ModalResult::No},       {mbNoToAll, ModalResult::NoToAll},
      {mbAbort, ModalResult::Abort},   {mbClose, ModalResult::Close}, {mbOK, ModalResult::OK},
      {mbIgnore, ModalResult::Ignore}, {mbRetry, ModalResult::Retry}, {mbYes, ModalResult::Yes},
      {mbYesToAll, ModalResult::YesToAll}, {mbAll, ModalResult::All}, {mbHelp, ModalResult::Help},
  };
  for (const Choice& choice : kOrder)
    if (buttons & choice.button) return choice.result;
  return ModalResult::Cancel;
}

}  // namespace

DialogService& Dialogs() {
  std::lock_guard lock(DialogMutex());
  // The reference outlives the lock; the service stays alive until SetDialogService swaps it out
  // and hands it back.
  return *InstalledService();
}

std::unique_ptr<DialogService> SetDialogService(std::unique_ptr<DialogService> service) {
  // A null service is replaced by a new headless one, so Dialogs() always has a service to return.
  if (!service) service = std::make_unique<HeadlessDialogService>();
  std::lock_guard lock(DialogMutex());
  std::swap(InstalledService(), service);
  // The previous service is returned, so the caller owns it and can reinstall it later.
  return service;
}

void SetDialogLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(DialogMutex());
  LogSink() = std::move(sink);
}

void LogDialogText(const std::string& caption, const std::string& text) {
  ToLogSink(DialogLine(caption, text));
}

ModalResult HeadlessDialogService::ShowMessage(const MessageRequest& request) {
  Report(request.caption, request.text);
  return HeadlessAnswer(request.buttons);
}

bool HeadlessDialogService::InputQuery(const std::string& caption, const std::string& prompt,
                                       std::string& value) {
  (void)value;
  Report(caption, prompt);
  return false;
}

bool HeadlessDialogService::OpenFile(const OpenFileRequest& request, std::string& fileName) {
  (void)fileName;
  Report(request.title, "Open file " + request.fileName);
  return false;
}

ModalResult ScriptedDialogService::ShowMessage(const MessageRequest& request) {
  messages.push_back(request);
  // Queued answers are taken from the front, one per call; with none queued, the headless answer
  // is given, but nothing is reported.
  if (messageAnswers.empty()) return HeadlessAnswer(request.buttons);
  ModalResult answer = messageAnswers.front();
  messageAnswers.pop_front();
  return answer;
}

bool ScriptedDialogService::InputQuery(const std::string& caption, const std::string& prompt,
                                       std::string& value) {
  inputs.emplace_back(caption, prompt);
  if (inputAnswers.empty()) return false;
  auto [confirmed, text] = std::move(inputAnswers.front());
  inputAnswers.pop_front();
  // The out value changes only on a confirmed answer; a declined answer leaves the caller's text
  // as it was.
  if (confirmed) value = std::move(text);
  return confirmed;
}

bool ScriptedDialogService::OpenFile(const OpenFileRequest& request, std::string& fileName) {
  files.push_back(request);
  if (fileAnswers.empty()) return false;
  auto [confirmed, name] = std::move(fileAnswers.front());
  fileAnswers.pop_front();
  if (confirmed) fileName = std::move(name);
  return confirmed;
}

ScreenCursor GetScreenCursor() {
  std::lock_guard lock(DialogMutex());
  return CurrentCursor();
}

void SetScreenCursor(ScreenCursor cursor) {
  // The cursor is stored under the lock and the hook is called after the lock is released, as with
  // the log sink.
  std::function<void(ScreenCursor)> hook;
  {
    std::lock_guard lock(DialogMutex());
    CurrentCursor() = cursor;
    hook = CursorHook();
  }
  if (hook) hook(cursor);
}

void SetScreenCursorHook(std::function<void(ScreenCursor)> hook) {
  std::lock_guard lock(DialogMutex());
  CursorHook() = std::move(hook);
}

}  // namespace platform
