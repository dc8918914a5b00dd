/* pc/dos/dos.ld: the small-model layout of a dos-build program.
 *
 * Code starts at offset 0 of its segment. The data segment starts at the next
 * paragraph of the image, again at offset 0: read-only data, data, the constructor
 * list, then the BSS, the near heap and, at the top of the 64 KB, the stack.
 * Both segments start at address 0, so their sections overlap in address and the
 * link runs with --no-check-sections; the load addresses do not overlap.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

__stack_size = DEFINED(__stack_size) ? __stack_size : 0x2000;

SECTIONS
{
  .text 0 : AT(0)
  {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  __code_size = SIZEOF(.text);
  __data_lma = ALIGN(LOADADDR(.text) + SIZEOF(.text), 16);
  __data_paras = __data_lma >> 4;

  .data 0 : AT(__data_lma)
  {
    /* Nothing lives at offset 0, so that a null pointer points at no object. */
    LONG(0) LONG(0) LONG(0) LONG(0)
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
    . = ALIGN(2);
  }
  __data_size = SIZEOF(.data);

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  __heap_start = __bss_end;
  __heap_end = 0x10000 - __stack_size;

  /DISCARD/ :
  {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors)
  }
}

ASSERT(__code_size <= 0x10000, "the code segment is over 64 KB")
ASSERT(__bss_end + 0x400 <= __heap_end, "the data segment is over 64 KB (data, BSS, 1 KB of heap, stack)")
