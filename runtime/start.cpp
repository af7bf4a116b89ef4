// start.cpp -- the C library's start before main (entry.S calls it): the environment,
// the destructors at exit, then the constructors.
#include <cstdlib>

extern "C" {
extern char** environ;
void __libc_init_array();
void __libc_fini_array();

void StartProcess(int, char**, char** envp)
{
    environ = envp;
    // Run at exit after the program's own atexit handlers, as a C library's start does.
    std::atexit(__libc_fini_array);
    __libc_init_array();
}
}
