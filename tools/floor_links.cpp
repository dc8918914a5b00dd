// tools/floor_links.cpp: the program that links one floor of the runtime with every object
// of it and the floors below, to show at build time that no call runs up to a higher floor.
// It is built, never run.
int main() { return 0; }
