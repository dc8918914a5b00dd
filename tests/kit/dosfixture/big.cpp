// 70,000 bytes of code: more than one code segment holds.
asm(".section .text.big_blob,\"ax\",@progbits\n"
    ".globl big_blob\n"
    "big_blob:\n"
    ".fill 70000, 1, 0x90\n"
    "ret\n"
    ".previous\n");
