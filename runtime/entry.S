@ entry.S -- where the kernel starts the process. The stack holds argc, the argv
@ pointers and a 0, the environment pointers and a 0, then the auxiliary vector.
@ StartProcess sets up the C library and runs the constructors; main's result goes to exit.
    .arm
    .text
    .global _start
    .type _start, %function
_start:
    mov     fp, #0              @ the outermost frame, for debuggers
    mov     lr, #0
    ldr     r4, [sp]            @ argc
    add     r5, sp, #4          @ argv
    add     r6, r5, r4, lsl #2
    add     r6, r6, #4          @ envp: past argv's terminating 0
    bic     sp, sp, #7          @ calls want an 8-byte aligned stack
    mov     r0, r4
    mov     r1, r5
    mov     r2, r6
    bl      StartProcess
    mov     r0, r4
    mov     r1, r5
    mov     r2, r6
    bl      main
    bl      exit
    .size _start, . - _start
    .section .note.GNU-stack, "", %progbits
