// stop_signals.cpp -- the stop signals' handler: it only notes the signal.
#include "device/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t gCaughtSignal = 0;

void NoteStopSignal(int signal)
{
    gCaughtSignal = signal;
}

}  // namespace

void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // Writes and waits go on; the loop looks at the flag after each pass.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int StopSignal()
{
    return gCaughtSignal;
}

void ForgetStopSignal()
{
    gCaughtSignal = 0;
}
