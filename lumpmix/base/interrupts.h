#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP stop a command the way an error does:
// the handler only notes the signal, and the command ends at its next read or
// write of a WAD (or while it waits for one), through the same clean-ups as
// FatalError: a WAD grown for a change is cut back to its old length and time
// stamp, a new file not yet named is removed. The message says that the run
// was interrupted and nothing was changed; the process then ends as killed
// by that signal, so that a shell or script that started it stops as well.
//
// Once a command has begun to switch a file to its new contents (the header
// of a WAD changed in place, the name of a new file), it is no longer
// stopped: it finishes, and says that it did.

// Installs the handlers; the program's entry calls it once.
void InterruptsInstall();
// Ends the program as interrupted when a signal came and the command has not
// begun its switch; returns otherwise.
void InterruptCheck();
// The command begins its switch: a signal that came before ends it here; one
// that comes from now on waits for the command's end.
void InterruptsHold();
// Sleeps for up to `milliseconds`, less when a signal comes: one noted
// already, or one arriving at any moment before or during the sleep, ends it
// at once (the look for one and the sleep are a single step for the system).
// The caller then calls InterruptCheck().
void InterruptsPause(int milliseconds);
// The signal that came after the switch had begun, or 0.
int InterruptLate();
// Back to the start of a run: no signal noted, nothing held; for tests.
void InterruptsReset();
