# pc/dos/farcall.S: calls between the code segments of a program linked with several.
#
# The compiler's code only knows near calls: CALLL pushes a 32-bit near return address
# and the callee's RETL (or RETL $4, when it returns a record through a hidden pointer)
# takes it back. A call to a routine in another code segment goes to a small entry in
# the caller's segment that the far linker writes (tools/farlink.cpp):
#
#       movl    $SEGMENT:OFFSET, %ecx       # the callee; the segment word is relocated
#       jmp     __xcall_N                   # this segment's copy of the routine below
#
# __xcall_N moves the caller's near return address and its CS onto a stack of crossings
# in the data segment, puts the offset of __xret in its place and jumps far to the
# callee, which so sees its arguments where a near call leaves them. The callee's near
# return lands on __xret in its own segment, which returns far to the caller with the
# entry taken back off the crossing stack. EAX and EDX (the result) and every register
# the callee keeps pass through untouched; ECX is free at a call and at a return.
#
# Every code segment N holds a copy of both routines in section .text.farcall.N at the
# same offset (the linker script puts them at XRET_OFFSET), so that __xret has one
# address in every segment. An entry reserves its slot on the crossing stack with one
# instruction and frees it with one, so that an interrupt routine may cross too.

        .set    XRET_OFFSET, 0x20
        .set    XSTACK_ENTRIES, 128

        .macro  farcall_segment n
        .section .text.farcall.\n, "ax"
        .globl  __xret_\n
__xret_\n:
        movzwl  __xsp, %ecx
        pushl   -4(%ecx)                # the caller's CS:IP, as LRETW takes them
        subw    $4, __xsp
        lretw

        .globl  __xcall_\n
__xcall_\n:
        addw    $4, __xsp
        cmpw    $__xstack_end, __xsp
        ja      9f
        movzwl  __xsp, %edx
        popl    %eax                    # the caller's near return address
        movw    %ax, -4(%edx)
        movw    %cs, -2(%edx)
        pushl   $XRET_OFFSET
        pushl   %ecx                    # the callee's segment and offset
        lretw
9:      movw    $__xstack_message, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4CFF, %ax
        int     $0x21
        .endm

        .code16
        farcall_segment 0
        farcall_segment 1
        farcall_segment 2
        farcall_segment 3
        farcall_segment 4
        farcall_segment 5
        farcall_segment 6
        farcall_segment 7

        .section .rodata.farcall, "a"
__xstack_message:
        .ascii  "Calls between code segments nested too deep.\r\n$"

        .data
        .balign 2
        .globl  __xsp
__xsp:                                  # the top of the crossing stack
        .word   __xstack

        .bss
        .balign 4
__xstack:
        .space  4 * XSTACK_ENTRIES
__xstack_end:

        .section .note.GNU-stack, "", @progbits
