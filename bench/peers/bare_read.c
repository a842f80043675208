/* Reads a file's bytes and nothing else: the floor for any MIDI loader. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 2;
    static char buf[1 << 20];
    size_t n, total = 0;
    unsigned sum = 0;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        total += n;
        sum += (unsigned char)buf[0];
    }
    fclose(f);
    printf("%zu %u\n", total, sum);
    return 0;
}
