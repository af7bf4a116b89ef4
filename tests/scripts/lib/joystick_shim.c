/* joystick_shim.c -- LD_PRELOAD stand-in for a Linux joystick: the FIFO that
 * SDL_JOYSTICK_DEVICE names answers the joystick driver's ioctls (version, axes, buttons,
 * name) as /dev/input/js0 would, and refuses the event-device ones, so SDL takes it for a
 * classic joystick and reads struct js_event records from it. Every other descriptor
 * goes to the real ioctl. COVERT_SHIM_AXES and COVERT_SHIM_BUTTONS give the counts. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <linux/joystick.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

static int IsTheJoystick(int fd)
{
    const char* path = getenv("SDL_JOYSTICK_DEVICE");
    struct stat mine, named;
    return path && fstat(fd, &mine) == 0 && S_ISFIFO(mine.st_mode) && stat(path, &named) == 0 &&
           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

static int Count(const char* name, int fallback)
{
    const char* v = getenv(name);
    return v && *v ? atoi(v) : fallback;
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (!IsTheJoystick(fd)) {
        int (*real)(int, unsigned long, ...) =
            (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
        return real(fd, request, arg);
    }
    if (request == JSIOCGVERSION) {
        *(uint32_t*)arg = JS_VERSION;
        return 0;
    }
    if (request == JSIOCGAXES) {
        *(uint8_t*)arg = (uint8_t)Count("COVERT_SHIM_AXES", 2);
        return 0;
    }
    if (request == JSIOCGBUTTONS) {
        *(uint8_t*)arg = (uint8_t)Count("COVERT_SHIM_BUTTONS", 12);
        return 0;
    }
    if (_IOC_TYPE(request) == 'j' && _IOC_NR(request) == _IOC_NR(JSIOCGNAME(0))) {
        const char name[] = "Covert test pad";
        const size_t room = _IOC_SIZE(request);
        if (room == 0)
            return 0;
        strncpy((char*)arg, name, room);
        ((char*)arg)[room - 1] = '\0';
        return (int)(strlen(name) < room ? strlen(name) : room - 1);
    }
    /* The event-device queries, and anything else: not that kind of device. */
    errno = ENOTTY;
    return -1;
}
