#pragma once
// The host's requests to end the program (internal to the platform layer):
// SIGTERM, SIGINT and SIGHUP, as a desktop session, a terminal or a service
// manager sends them. The handler only notes the signal; the program ends at
// its next input step through platform_exit, the path a closed window takes,
// so that a file being written is either finished or dropped (the file that
// was there before stays whole) and no temporary file is left. A second
// signal of the same kind before then ends the process at once, as the
// host's default would, for a program that hangs. A signal the process was
// started with ignored (nohup) stays ignored.

// Installs the handlers and forgets a signal noted before (platform_start,
// before the back end starts).
void host_signals_catch();
// The signal noted since then, or 0.
int host_signal_caught();
// Ends the program through platform_exit, with status 128 + the signal, when
// one was noted. Called at the program's input steps and in the window's
// event loop.
void host_signals_end_if_caught();
