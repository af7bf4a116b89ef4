// signal.h -- newlib's, plus SA_RESTART, which newlib leaves out for this target; the
// runtime's sigaction hands it to the kernel (ARM Linux's value), so a stop signal
// caught during a write or a wait lets the call go on.
#pragma once
#include_next <signal.h>

#ifndef SA_RESTART
#define SA_RESTART 0x10000000
#endif
