/* pc/dos/dos.ld: the small-model layout of a dos-build program.
 *
 * Code starts at offset 0 of its segment. The data segment starts at the next
 * paragraph of the image, again at offset 0 (dos_data.ld). Both segments start at
 * address 0, so their sections overlap in address and the link runs with
 * --no-check-sections; the load addresses do not overlap.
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

  INCLUDE dos_data.ld
}

ASSERT(__code_size <= 0x10000, "the code segment is over 64 KB: give the program further code segments (SEGMENTS)")
ASSERT(__bss_end + 0x400 <= __heap_end, "the data segment is over 64 KB (data, BSS, 1 KB of heap, stack)")
