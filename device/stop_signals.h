// stop_signals.h -- SIGTERM, SIGINT and SIGHUP noted for the main loop and for a device
// that waits outside it (the desktop's pause), which both end on one.
#pragma once

// Installs the handlers. Before the device starts, so SDL keeps these rather than its own;
// the handheld's device has none of its own, and its Close at exit still hands over to the
// menu program.
void CatchStopSignals();
// The stop signal caught, or 0.
int StopSignal();
// As if none had come (a fresh game in this process).
void ForgetStopSignal();
