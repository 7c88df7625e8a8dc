// Standard error through the secret mask: whatever the process writes to file descriptor 2
// (its own lines, any library's, Qt's and the browser engine's, and those of the programs it
// starts, which inherit the descriptor) reaches the real standard error line by line with
// the process's secrets masked (platform/secret_mask.h).
//
// A relay process (the program zuv_stderr_mask beside the running program, when it and its
// folder may be trusted (platform/file_beside_program.h) and it runs; else a copy of this
// process) reads the lines from a pipe that takes the place of descriptor 2 and writes them
// masked; the secrets registered so far, and later ones before RegisterSecret returns,
// follow it over a socket, so a line that quotes a secret is masked however soon it follows
// the registration. The relay lives until the last writer is gone (the program, or a program
// it started that outlives it), so nothing written before an exit, an abort or a crash is
// lost, and it never writes into its own pipe. A line is held until its line break (or the
// end), so that a secret written in pieces is still masked whole.
//
// The relay's end never ends the program: the program keeps a reader of the pipe, and when
// the relay is gone a thread of the program relays from then on, masking with the process's
// own secrets. At exit the program waits, two seconds at most, until every whole line it
// wrote has been written.
#pragma once

namespace platform {

// Call early, before the process starts threads and before the window toolkit writes
// anything. True when descriptor 2 now goes through the mask (also when it did already);
// false when it is closed or no relay can be started, and descriptor 2 stays as it was.
bool RouteStandardErrorThroughMask();

// The whole of the relay program: relays the lines of descriptor 3 with the secrets that come
// on descriptor 4 until every writer is gone; 0 then, 2 when it was not started with them.
int RunStandardErrorRelay();

}  // namespace platform
