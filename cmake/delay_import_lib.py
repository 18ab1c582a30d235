#!/usr/bin/env python3
"""Makes a delay-import library for one system DLL from the toolchain's own import library: the
same functions, each resolved at its first call instead of at the program's start; and an object
that refers to every function's stub, for the program to link.

ld keeps a function's stub only when something calls the function by its own name; a caller
declared with dllimport goes through the import address entry alone, and that entry's first
value is the stub (it calls the delay-load helper): without the stub it would be zero. The
object keeps every stub.

usage: delay_import_lib.py DLLTOOL NM CC MACHINE IMPORT_LIB OUT_LIB OUT_OBJECT
MACHINE is dlltool's: i386 or i386:x86-64.
"""
import os
import re
import subprocess
import sys


def main():
    dlltool, nm, cc, machine, import_lib, out, keep = sys.argv[1:8]
    dll = subprocess.run([dlltool, "--identify", import_lib], check=True, capture_output=True,
                         text=True).stdout.strip()
    symbols = subprocess.run([nm, "-g", import_lib], check=True, capture_output=True,
                             text=True).stdout
    # i686 decorates with one more underscore (and stdcall's @n, which -k drops from the name
    # looked up in the DLL).
    prefix = "__imp__" if machine == "i386" else "__imp_"
    names = sorted({m.group(1) for m in re.finditer(r"^\S*\s+I\s+" + re.escape(prefix) + r"(\S+)$",
                                                    symbols, re.M)})
    if not names:
        sys.exit("delay_import_lib: no functions in %s" % import_lib)
    definition = out + ".def"
    with open(definition, "w") as f:
        f.write("LIBRARY \"%s\"\nEXPORTS\n" % dll)
        for name in names:
            f.write("%s\n" % name)
    command = [dlltool, "-m", machine, "-d", definition, "-D", dll, "-y", out]
    if machine == "i386":
        command.append("-k")
    if os.path.exists(out):
        os.remove(out)
    subprocess.run(command, check=True)

    # The stubs by their symbols: i686 puts an underscore before C names.
    word, underscore = (".long", "_") if machine == "i386" else (".quad", "")
    source = keep + ".s"
    with open(source, "w") as f:
        f.write("\t.section .rdata\n")
        for name in names:
            f.write("\t%s %s%s\n" % (word, underscore, name))
    subprocess.run([cc, "-c", source, "-o", keep], check=True)


if __name__ == "__main__":
    main()
