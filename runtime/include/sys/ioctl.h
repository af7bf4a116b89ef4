// sys/ioctl.h -- device control for the handheld's runtime (newlib has none). Requests
// and their argument structures are the kernel's own and pass through unchanged.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int ioctl(int fd, unsigned long request, ...);

#ifdef __cplusplus
}
#endif
