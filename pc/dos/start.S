# pc/dos/start.S: the entry of a dos-build program: processor check, segments, BSS, memory.
#
# The image is a small-model program: code in one segment (CS), then at a paragraph
# boundary the data segment, which also holds the BSS, the near heap and the stack
# (DS = SS = ES). The header written by the MZ writer gives SS and SP already; this
# code sets them again so that nothing depends on the loader. Until the processor
# check has passed only 8086 instructions run.

        .set    STACK_FILL, 0x5AA5

        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        jmp     real_start

# The layout record the MZ writer reads: where the data segment starts in the image,
# where its BSS ends and how much stack the program wants.
        .balign 4
        .ascii  "DOSL"
        .long   __code_size
        .word   __data_paras
        .word   __bss_end
        .word   __stack_size
        .word   __heap_end

# The rest may lie anywhere in the first code segment: a program with several keeps
# the start of each segment alike (pc/dos/medium.ld.in).
        .text
real_start:
        # 8086 and 80186: flag bits 12-15 always read as 1. 80286 in real mode: they
        # always read as 0. A 386 lets the program change them.
        pushf
        popw    %cx
        movw    %cx, %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      no_386
        movw    %cx, %ax
        orw     $0x7000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %cx
        popf
        testw   $0x7000, %ax
        jz      no_386

        # The program's own segments. DX keeps the PSP segment until the BSS is clear.
        movw    %es, %dx
        movw    %cs, %ax
        addw    $__data_paras, %ax
        cli
        movw    %ax, %ss
        xorl    %esp, %esp
        sti
        movw    %ax, %ds
        movw    %ax, %es
        cld
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        # The stack area gets a pattern; at exit the run-time library finds the deepest
        # word the stack reached by the first word that lost it.
        movw    $__heap_end, %di
        movw    $__stack_size, %cx
        shrw    %cx
        movw    $STACK_FILL, %ax
        rep stosw
        xorl    %ebp, %ebp

        # Keep the program's block only up to the end of the data segment, so that the
        # far heap and child programs can have the rest.
        movw    %dx, %es
        movw    %ds, %bx
        subw    %dx, %bx
        addw    $0x1000, %bx
        movb    $0x4A, %ah
        int     $0x21
        movw    %ds, %ax
        movw    %ax, %es

        movzwl  %dx, %eax
        pushl   %eax
        calll   crt_start               # does not return
        hlt

no_386:
        pushw   %cs
        popw    %ds
        movw    $msg_386, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21
        int     $0x20                   # DOS 1 has no function 4Ch

msg_386:
        .ascii  "This program needs a 386 or later processor.\r\n$"

        .section .note.GNU-stack, "", @progbits
