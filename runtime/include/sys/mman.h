// sys/mman.h -- memory mapping for the handheld's runtime (newlib has none). The values
// are ARM Linux's and reach the kernel unchanged.
#pragma once
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PROT_NONE 0x0
#define PROT_READ 0x1
#define PROT_WRITE 0x2
#define PROT_EXEC 0x4
#define MAP_SHARED 0x01
#define MAP_PRIVATE 0x02
#define MAP_FIXED 0x10
#define MAP_ANONYMOUS 0x20
#define MAP_ANON MAP_ANONYMOUS
#define MAP_FAILED ((void*)-1)

// The offset is taken as an unsigned 32-bit file position, so physical addresses from
// 0x80000000 up (the handheld's registers) can be mapped through /dev/mem.
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset);
int munmap(void* address, size_t length);

#ifdef __cplusplus
}
#endif
