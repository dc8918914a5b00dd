/* pc/dos/dos_data.ld: the data segment of a dos-build program, after its code.
 *
 * The includer sets __data_lma, the paragraph of the image where the data segment
 * starts: read-only data, data, the constructor list, then the BSS, the near heap and,
 * at the top of the 64 KB, the stack.
 */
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
