// time.h -- newlib's, plus nanosleep, which newlib declares only for targets with POSIX
// timers; the handheld's runtime has it (the 2.4 kernel's call), and no other timer call.
#pragma once
#include_next <time.h>

#ifdef __cplusplus
extern "C" {
#endif
int nanosleep(const struct timespec* request, struct timespec* remaining);
#ifdef __cplusplus
}
#endif
