# pc/dos/break_stubs.S: the interrupt entries of the break and critical-error vectors.
#
# break_ignore returns at once. critical_stub is entered by DOS on its own stack with
# AH the flags, AL the drive and DI the error code: it keeps every register but AL,
# addresses the program's data (DS = CS + __data_paras, as the start-up code set it),
# calls the routine on a stack of its own and returns its answer in AL.

        .code16
        .text
        .globl  break_ignore
break_ignore:
        iret

        .globl  critical_stub
critical_stub:
        pushw   %ds
        pushw   %es
        pushal
        movw    %cs, %bx
        addw    $__data_paras, %bx
        movw    %bx, %ds
        movw    %bx, %es
        cld
        movzbl  %ah, %ecx
        movzbl  %al, %edx
        movzwl  %di, %esi
        andl    $0xFF, %esi
        movw    %ss, critical_saved_ss
        movl    %esp, critical_saved_esp
        cli
        movw    %bx, %ss
        movl    $critical_stack_top, %esp
        sti
        pushl   %esi
        pushl   %edx
        pushl   %ecx
        calll   *critical_routine
        cli
        movw    critical_saved_ss, %ss
        movl    critical_saved_esp, %esp
        sti
        movw    %sp, %bx
        movb    %al, %ss:28(%bx)
        popal
        popw    %es
        popw    %ds
        iret

        .bss
        .globl  critical_routine
        .balign 4
critical_routine:
        .long   0
critical_saved_esp:
        .long   0
critical_saved_ss:
        .word   0
        .balign 4
critical_stack:
        .space  512
critical_stack_top:

        .section .note.GNU-stack, "", @progbits
