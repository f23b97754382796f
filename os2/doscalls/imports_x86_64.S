// Stubs that bracket the interpreter's calls to other libraries (x86-64).
//
// Each slot i of the interpreter's table of imported functions is pointed at stub i, which
// loads the real function from tv_import_targets[i] and jumps to the common part. That part
// moves the return address off the stack into the thread's record (tv_place, see
// safepoint.h), calls the real function with every argument register and stack argument as
// the caller left them, then puts the return address back. While the call runs, the
// record's depth is above 0, so a suspend that arrives meanwhile is only noted, and the
// return checks for it. Only r10 and r11 are used before the call (they carry no arguments),
// and rax, rdx, xmm0 and xmm1 (the return values) are kept after it.
//
// Layout of tv_place: 0 depth in bytes (16 a call), 8 pending flag, 32 + 16k the k-th
// call's return address and its stack pointer.

#define SLOTS 256          // keep in step with kImportStubs in imports.cpp
#define MAXTOP (16 * 16)   // kImportDepth calls of 16 bytes

        .text
        .hidden tv_import_targets
        .hidden tv_import_returned
        .hidden tv_import_lost
        .globl  tv_import_stubs
        .hidden tv_import_stubs

        .p2align 4
tv_import_common:
        movq    tv_place@gottpoff(%rip), %r10
        cmpq    $MAXTOP, %fs:(%r10)
        jae     .Lfull
        addq    $16, %fs:(%r10)          // take the slot first: a signal handler that
        addq    %fs:(%r10), %r10         // calls out meanwhile uses the next one
        popq    %fs:16(%r10)             // the return address
        movq    %rsp, %fs:24(%r10)       // the stack as the caller left it
        call    *%r11
        movq    tv_place@gottpoff(%rip), %r10
.Lfind:
        movq    %fs:(%r10), %r11
        testq   %r11, %r11
        jz      .Llost
        addq    %r10, %r11
        cmpq    %rsp, %fs:24(%r11)
        jne     .Lstale
        pushq   %fs:16(%r11)
        subq    $16, %fs:(%r10)
        cmpl    $0, %fs:8(%r10)
        jne     .Lcheck
        ret
.Lstale:
        // A call above ours that never returned (left by a long jump): drop it.
        subq    $16, %fs:(%r10)
        jmp     .Lfind
.Lfull:
        // Too deep to track: the call goes through untracked; the depth stays above 0 for
        // as long as it runs, so no hold comes inside it.
        jmp     *%r11
.Llost:
        call    tv_import_lost           // never returns
.Lcheck:
        pushq   %rax
        pushq   %rdx
        subq    $40, %rsp
        movdqu  %xmm0, (%rsp)
        movdqu  %xmm1, 16(%rsp)
        call    tv_import_returned
        movdqu  (%rsp), %xmm0
        movdqu  16(%rsp), %xmm1
        addq    $40, %rsp
        popq    %rdx
        popq    %rax
        ret

        .p2align 4
tv_import_stubs:
        .set    .Lindex, 0
        .rept   SLOTS
        .p2align 4
        movq    tv_import_targets+8*.Lindex(%rip), %r11
        jmp     tv_import_common
        .set    .Lindex, .Lindex+1
        .endr

        .section .note.GNU-stack,"",@progbits
