#include "upvex/gui/program.h"

#include <QApplication>
#include <exception>
#include <memory>
#include <string>

#include "foundation/logger.h"
#include "platform/command_line.h"
#include "platform/exception.h"
#include "platform/paths.h"
#include "toolkit/application.h"
#include "upvex/gui/integration_dialogs_qt.h"
#include "upvex/gui/main_window.h"
#include "upvex/gui/program_mode.h"
#include "upvex/integration_run.h"

namespace zuv {

namespace {

// The report of an error that ended the program: the application's central handler shows it
// (the headless dialog service writes it to standard error).
void ReportUnhandledError(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    tk::Application().HandleException(e);
  } catch (...) {
    tk::Application().HandleException(platform::Exception("The program ended with an unknown error"));
  }
}

}  // namespace

int RunUpvexProgram(int argc, char** argv) {
  platform::InitProcess(argc, argv);
  if (!IsIntegrationProgramPath(platform::ProgramPath())) AnchorUploadPathsToStartFolder();
  // A program started inside a running application (the tests) leaves it as it found it.
  const bool ownApplication = QApplication::instance() == nullptr;
  tk::Application().Initialize(argc, argv);
  InitializeIntegrationUnit();
  platform::SetDialogLogSink([](const std::string& text) { GlobalLog(text); });
  InstallIntegrationDialogs();

  std::exception_ptr failure;
  bool failedUnseen = false;
  {
    auto window = std::make_unique<TfrmMain>();
    try {
      if (IsIntegrationProgramPath(platform::ProgramPath()))
        window->StartProcessIntegration();
      else
        window->Start();
    } catch (...) {
      failure = std::current_exception();
    }
    // Destroying the window is the end of the run.
    try {
      window->EndRun();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    // A failure that nobody could see is told to whoever started the run.
    failedUnseen = window->RunFailed() && NobodySeesTheRun();
  }
  FreeGlobalLogger();

  if (failure) ReportUnhandledError(failure);
  else tk::Application().Run();
  FinalizeIntegrationUnit();
  if (ownApplication) tk::Application().Finalize();
  return failure || failedUnseen ? 1 : 0;
}

}  // namespace zuv
