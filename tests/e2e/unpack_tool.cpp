// Unpacks one archive with the installer's extraction adapter, for the package tools' checks.
// usage: e2e_unpack ARCHIVE OUTDIR (ANSI code page paths); the exit code is rv7z's result.
#include <cstdio>

#include "archive/Rv7z.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: e2e_unpack ARCHIVE OUTDIR\n");
    return 2;
  }
  return rv7z(argv[2], argv[1], nullptr);
}
