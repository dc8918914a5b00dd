// tests/dos/progs/hello.cpp: the smallest program of the dos build.
#include <stdio.h>
int main(int argc, char** argv)
{
    printf("hello %d [%s]\n", argc, argv[0]);
    for (int i = 1; i < argc; i++) printf("arg %d: [%s]\n", i, argv[i]);
    return 3;
}
