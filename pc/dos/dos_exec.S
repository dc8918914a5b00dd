# pc/dos/dos_exec.S: DOS Exec (4B00h), which may change every register but CS and IP.
#
#   int dos_exec_raw(const char* program, void* parameter_block);
# Returns 0, or the DOS error code negated. The stack, the segment registers and the
# registers the compiler expects kept (also their upper halves, which a child program
# of our own build changes) are saved here and in the code segment.

        .code16
        .text
        .globl  dos_exec_raw
dos_exec_raw:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        movl    24(%esp), %edx
        movl    28(%esp), %ebx
        movw    %ss, %cs:saved_ss
        movl    %esp, %cs:saved_esp
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs:saved_ss, %ss
        movl    %cs:saved_esp, %esp
        sti
        popw    %es
        popw    %ds
        jc      1f
        xorl    %eax, %eax
        jmp     2f
1:      movzwl  %ax, %eax
        negl    %eax
2:      popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

saved_ss:
        .word   0
saved_esp:
        .long   0

        .section .note.GNU-stack, "", @progbits
