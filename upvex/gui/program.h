// The Upvex program block: one program with two modes, chosen by the name it runs under.
// Started with a full path whose upper-cased form contains "QUORIN" it runs the integration
// mode (the window is made but never shown); otherwise the upload mode with its window.
//
// Environment:
//   ZUV_SCREENSHOT=file.png  after a Connect whose response page has completed, the main
//                            window grabs itself into that PNG file before it may close
//                            (used to show a run's result page; nothing else changes).
#pragma once

namespace zuv {

// The whole program: initialises the process, the application and the log, runs the mode,
// ends the run (the main window's end-of-run sequence) and returns the exit code: 0, or 1
// when an error left the mode (it is then reported through the dialog service), or when the
// run failed (TfrmMain::RunFailed) while nobody could see it (no display, headless dialogs).
int RunUpvexProgram(int argc, char** argv);

}  // namespace zuv
