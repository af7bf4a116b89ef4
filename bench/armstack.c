/* armstack.c -- a qemu-arm plugin that measures how deep a program's stack goes: the first
 * memory access of the handheld binary is its entry reading argc at the initial stack
 * pointer; the deepest access below that (within 8 MB, the stack's limit) ends the run's
 * stack. Printed at exit: "stack peak N bytes".
 *   gcc -O2 -shared -fPIC -o armstack.so bench/armstack.c
 *   qemu-arm -cpu ti925t -r 2.4.25 -plugin ./armstack.so -d plugin build-arm/covert --headless ...
 * (The plugin interface is declared here as in ../shared/tools/armcost/armcost.c: no qemu
 * headers needed.) */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

typedef uint64_t qemu_plugin_id_t;
typedef uint32_t qemu_plugin_meminfo_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
typedef struct qemu_info_t qemu_info_t;
enum { CB_NO_REGS = 0 };
enum { MEM_RW = 3 };
typedef void (*tb_trans_cb)(qemu_plugin_id_t, struct qemu_plugin_tb*);
typedef void (*udata_cb)(qemu_plugin_id_t, void*);
typedef void (*mem_cb)(unsigned int, qemu_plugin_meminfo_t, uint64_t, void*);
#define EXPORT __attribute__((visibility("default")))
EXPORT int qemu_plugin_version = 1;
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t, tb_trans_cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb*);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb*, size_t);
void qemu_plugin_register_vcpu_mem_cb(struct qemu_plugin_insn*, mem_cb, int flags, int rw,
                                      void* ud);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t, udata_cb, void*);
void qemu_plugin_outs(const char*);

static uint64_t top, deepest;
static bool started;

static void on_mem(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t va, void* ud)
{
    if (!started) {
        started = true;
        top = deepest = va;
    } else if (va < deepest && va + (8u << 20) > top) {
        deepest = va;
    }
}

static void on_tb(qemu_plugin_id_t id, struct qemu_plugin_tb* tb)
{
    for (size_t i = 0; i < qemu_plugin_tb_n_insns(tb); i++)
        qemu_plugin_register_vcpu_mem_cb(qemu_plugin_tb_get_insn(tb, i), on_mem, CB_NO_REGS, MEM_RW,
                                         NULL);
}

static void on_exit(qemu_plugin_id_t id, void* ud)
{
    char line[64];
    snprintf(line, sizeof line, "stack peak %llu bytes\n", (unsigned long long)(top - deepest));
    qemu_plugin_outs(line);
}

EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv)
{
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_tb);
    qemu_plugin_register_atexit_cb(id, on_exit, NULL);
    return 0;
}
