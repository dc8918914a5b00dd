# tests/dos/medium/far_vectors.S: FARTEST.EXE's interrupt entries, in its first segment.
#
# INT 60h calls far_int60_routine(AX) through its routine pointer and returns the result
# in AX. INT 1Ch calls far_tick_routine() on a stack of its own (the tick may come while
# DOS runs on its stack) and then goes on to the vector it replaced. Both routines may
# live in any code segment.

        .code16
        .text
        .globl  far_install
far_install:
        pushl   %ebx
        pushw   %es
        movw    $0x351C, %ax
        int     $0x21
        movw    %bx, %cs:old_tick
        movw    %es, %cs:old_tick + 2
        movw    $0x3560, %ax
        int     $0x21
        movw    %bx, %cs:old_60
        movw    %es, %cs:old_60 + 2
        pushw   %ds
        pushw   %cs
        popw    %ds
        movw    $far_int60_stub, %dx
        movw    $0x2560, %ax
        int     $0x21
        movw    $far_tick_stub, %dx
        movw    $0x251C, %ax
        int     $0x21
        popw    %ds
        popw    %es
        popl    %ebx
        retl

        .globl  far_remove
far_remove:
        pushw   %ds
        ldsw    %cs:old_tick, %dx
        movw    $0x251C, %ax
        int     $0x21
        ldsw    %cs:old_60, %dx
        movw    $0x2560, %ax
        int     $0x21
        popw    %ds
        retl

far_int60_stub:
        pushl   %ecx
        pushl   %edx
        movzwl  %ax, %eax
        pushl   %eax
        calll   *far_int60_routine
        addl    $4, %esp
        popl    %edx
        popl    %ecx
        iret

far_tick_stub:
        pushw   %ds
        pushw   %es
        pushal
        movw    %cs, %ax
        addw    $__data_paras, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cmpb    $0, tick_busy
        jne     1f
        movb    $1, tick_busy
        movw    %ss, tick_saved_ss
        movl    %esp, tick_saved_esp
        cli
        movw    %ax, %ss
        movl    $tick_stack_top, %esp
        sti
        cld
        calll   *far_tick_routine
        cli
        movw    tick_saved_ss, %ss
        movl    tick_saved_esp, %esp
        movb    $0, tick_busy
1:      popal
        popw    %es
        popw    %ds
        ljmp    *%cs:old_tick

old_tick:
        .long   0
old_60:
        .long   0

        .bss
        .globl  far_int60_routine, far_tick_routine
        .balign 4
far_int60_routine:
        .long   0
far_tick_routine:
        .long   0
tick_saved_esp:
        .long   0
tick_saved_ss:
        .word   0
tick_busy:
        .byte   0
        .balign 4
tick_stack:
        .space  1024
tick_stack_top:

        .section .note.GNU-stack, "", @progbits
