# pc/dos/irq.S: the entry of the program's hardware interrupt routine.
#
# An IRQ arrives on whatever stack was current, with any segment registers. The compiled
# code assumes SS = DS and addresses its locals through ESP, whose high half must be 0;
# so the stub saves the 32-bit registers and the segment registers, switches to a stack
# of its own in the data segment, clears the direction flag, loads the data segment and
# calls the routine. The stack is 2 KB: the burst routine lets higher interrupts in, and
# their handlers run on it too. A routine that returns non-zero passes the interrupt on: the
# registers are restored and the stub jumps to the handler that was there before.
        .code16
        .section .text.irq, "ax"

        .globl  pc_irq_stub
pc_irq_stub:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %cs:irq_ds, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ss, irq_saved_ss
        movl    %esp, irq_saved_esp
        movw    %ax, %ss
        movl    $irq_stack_top, %esp
        cld
        calll   *%cs:irq_routine
        movw    irq_saved_ss, %ss
        movl    irq_saved_esp, %esp
        testl   %eax, %eax
        jnz     1f
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        iret
1:      popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        ljmpw   *%cs:irq_chain

# pc_irq_set(routine, chain): the routine's offset, the chained vector (segment in the
# high word) and the data segment, kept with the code where the stub finds them.
        .globl  pc_irq_set
pc_irq_set:
        movl    4(%esp), %eax
        movl    %eax, %cs:irq_routine
        movl    8(%esp), %eax
        movl    %eax, %cs:irq_chain
        movw    %ds, %ax
        movw    %ax, %cs:irq_ds
        retl

        .balign 4
irq_routine:    .long   0
irq_chain:      .long   0
irq_ds:         .word   0

        .bss
        .balign 4
irq_saved_esp:  .long   0
irq_saved_ss:   .word   0
        .balign 16
irq_stack:      .space  2048
irq_stack_top:

        .section .note.GNU-stack, "", @progbits
