// The application object: makes the QApplication (on the offscreen platform when there is no
// display), installs the dialog service (the Qt one with a display, the headless one
// without), lets the platform's waits process pending events and follows the platform's
// screen cursor. HandleException is the central handler: it shows the message and the
// program goes on.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/component.h"

namespace tk {

class TForm;

class TApplication : public TComponent {
  Q_OBJECT

 public:
  TApplication();
  ~TApplication() override;

  // Makes the QApplication unless one exists; safe to call more than once. `argc` and
  // `argv` must outlive the application.
  void Initialize(int& argc, char** argv);
  // As Initialize, for an existing QApplication (tests).
  void Initialize();
  // Frees the forms the application owns and the QApplication it made.
  void Finalize();
  bool IsHeadless() const;

  // The program's file name without extension until set; the caption of the program's own
  // messages. Windows keep their captions as they are.
  std::string Title() const;
  void SetTitle(const std::string& title);

  void ProcessMessages();
  // Shows the message through the dialog service (the class library's form: a full stop
  // added unless the message ends with one, the application's title, the error icon), or
  // hands it to OnException when assigned.
  void HandleException(const std::exception& error);
  std::function<void(TComponent* Sender, const std::exception& error)> OnException;

  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }
  // The message loop: shows the main form and runs until it closes; returns at once when
  // there is no main form.
  void Run();
  void Terminate();

 private:
  std::unique_ptr<QApplication> ownApp_;
  int* argc_ = nullptr;
  std::string title_;
  TForm* mainForm_ = nullptr;
  bool hooked_ = false;
};

TApplication& Application();

// True when no display is present (neither DISPLAY nor WAYLAND_DISPLAY) or Qt runs on the
// offscreen or minimal platform.
bool NoDisplay();

}  // namespace tk
