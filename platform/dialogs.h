// The dialog service: every message box and standard dialog goes through the one service
// installed for the process. The Qt service shows real dialogs; the headless service writes
// each dialog's text, with the process's secrets masked, to standard error and to the log
// sink and answers as Cancel, No or empty would; tests install a scripted service that
// answers from a queue.
//
// Texts (messages, captions, prompts, titles) are what the person reads: callers pass them as
// written and every service shows them unchanged. No service shows an accelerator form: "&"
// is never an accelerator mark in a dialog text, so nobody doubles it ("&&") to escape it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

enum MsgDlgButton : unsigned {
  mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
  mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8,
  mbYesToAll = 1u << 9, mbHelp = 1u << 10, mbClose = 1u << 11,
};
using MsgDlgButtons = unsigned;

// The class library's modal results.
enum class ModalResult {
  None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7, Close = 8,
  Help = 9, All = 12, NoToAll = 13, YesToAll = 14,
};

struct MessageRequest {
  std::string text;
  std::string caption;  // empty: the application's title
  MsgDlgType type = MsgDlgType::Information;
  MsgDlgButtons buttons = mbOK;
  MsgDlgButton defaultButton = mbOK;
};

struct OpenFileRequest {
  std::string title;
  std::string fileName;
  std::string initialFolder;
  std::string filter;  // descriptions and masks alternating, separated by "|"
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  virtual ModalResult ShowMessage(const MessageRequest& request) = 0;
  // True with the entered text in `value` when confirmed.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value) = 0;
  // True with the chosen file's full path in `fileName` when confirmed.
  virtual bool OpenFile(const OpenFileRequest& request, std::string& fileName) = 0;
};

// The installed service (the headless one until another is installed).
DialogService& Dialogs();
// Installs `service` and returns the one it replaces.
std::unique_ptr<DialogService> SetDialogService(std::unique_ptr<DialogService> service);

// Where the services copy each message's text (the process log, once it exists), so that the
// log tells why a run failed also when the person who saw the box has closed it.
void SetDialogLogSink(std::function<void(const std::string&)> sink);
// Copies one message to that sink as "<caption or title>: <text>", secrets masked.
void LogDialogText(const std::string& caption, const std::string& text);

class HeadlessDialogService : public DialogService {
 public:
  ModalResult ShowMessage(const MessageRequest& request) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  bool OpenFile(const OpenFileRequest& request, std::string& fileName) override;
};

// Answers from queues and records every request; an empty queue answers as headless does.
class ScriptedDialogService : public DialogService {
 public:
  std::deque<ModalResult> messageAnswers;
  std::deque<std::pair<bool, std::string>> inputAnswers;
  std::deque<std::pair<bool, std::string>> fileAnswers;

  std::vector<MessageRequest> messages;
  std::vector<std::pair<std::string, std::string>> inputs;  // caption, prompt
  std::vector<OpenFileRequest> files;

  ModalResult ShowMessage(const MessageRequest& request) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  bool OpenFile(const OpenFileRequest& request, std::string& fileName) override;
};

// The application's screen cursor, which the window toolkit shows.
enum class ScreenCursor { Default, Arrow, HourGlass, Wait = HourGlass };
ScreenCursor GetScreenCursor();
void SetScreenCursor(ScreenCursor cursor);
// Lets the window toolkit follow cursor changes.
void SetScreenCursorHook(std::function<void(ScreenCursor)> hook);

}  // namespace platform
