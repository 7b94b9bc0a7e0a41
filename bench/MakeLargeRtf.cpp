// Writes the large benchmark document to the file named on the command line,
// for measuring lumo-cli and the editor on it from the shell.
#include "LargeDocument.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("Usage: make_large_rtf FILE\n", stderr);
        return 2;
    }
    if (!WriteShortRunsDocument(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "Cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
