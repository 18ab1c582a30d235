#!/usr/bin/env python3
"""Checks the product executable: the engine's four C functions are exported by name at
ordinals 1 to 4 (objdump -p), it is large-address-aware (hundreds of transfers at once need the
address space), and no CA file or folder of the build machine is compiled in (the
program trusts only its embedded bundle; its strings are searched like `strings -a` does), nor
any folder of the third-party build (OpenSSL's default certificate file lives there unless the
build names another), nor the name of a test seam's environment variable, that OpenSSL's
compiled-in folders (configuration and certificates, engines, modules) name a path no one can
create (none under ProgramData, which every user can write to, nor anywhere else: each holds a
character that no Windows file system accepts in a name) and that OpenSSL's lookup of
OPENSSL_ia32cap in the environment is gone, and that it imports at its start only DLLs
that Windows takes from System32 whatever folder it is started from (its known DLLs, and the
common controls its manifest names), the others being delay-loaded from System32 (the test product's
workflow trace and holds: the elevated product must not open what the user's environment names),
and that it carries no symbol table nor any folder of this build.

usage: check_exports.py OBJDUMP EXE DEPS_PREFIX
"""
import os
import re
import struct
import subprocess
import sys

EXPECTED = {"NN_Down_n1": 1, "NN_Down_nn": 2, "NN_Stop": 3, "New_Stop": 4}
# Where Linux systems and OpenSSL or curl builds keep trusted certificates.
CA_PATH = re.compile(r"/etc/(ssl|pki)|/usr/(local/)?(lib/|share/)?(ssl|ca-certificates)/|"
                     r"ca-certificates\.crt|ca-bundle\.crt|cacert\.pem|curl-ca-bundle")
# Static imports allowed: Windows' known DLLs and the manifest's common controls (taken from the
# side-by-side store). Any other DLL would be looked for beside the program first.
ALLOWED_IMPORTS = {"advapi32.dll", "comctl32.dll", "gdi32.dll", "gdiplus.dll", "kernel32.dll",
                   "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "user32.dll",
                   "ws2_32.dll"}
# OpenSSL's compiled-in folders as OpenSSL_version() names them.
OPENSSL_FOLDER = re.compile(r'^(OPENSSLDIR|ENGINESDIR|MODULESDIR): "(.*)"$')
# Characters that no Windows file system accepts in a file name (':' is not one of them: NTFS
# takes "name:stream" for a stream of the file "name").
NOT_IN_A_NAME = re.compile(r'[<>"|?*\x00-\x1f]')
# The test product's seams, each turned on by an environment variable of this prefix.
TEST_SEAM = re.compile(r"(?<![A-Za-z0-9])RV_[A-Z][A-Z_]{3,}")


def headers(objdump, exe):
    return subprocess.run([objdump, "-p", exe], check=True, capture_output=True,
                          text=True).stdout


def exports(text):
    base = re.search(r"Ordinal Base (\d+)", text)
    if not base or "[Ordinal/Name Pointer] Table" not in text:
        return {}
    base = int(base.group(1))
    table = text.split("[Ordinal/Name Pointer] Table", 1)[1]
    found = {}
    for index, name in re.findall(r"^\s*\[\s*(\d+)\]\s+(\S+)\s*$", table, re.M):
        found[name] = int(index) + base
    return found


def wide_strings(path):
    """The printable runs of 4 or more characters in UTF-16LE text."""
    data = open(path, "rb").read()
    return [m.decode("utf-16-le") for m in re.findall(rb"(?:[\x20-\x7e]\x00){4,}", data)]


def strings(path):
    """The printable runs of 4 or more characters, as `strings -a` finds them, in narrow and in
    UTF-16LE text."""
    data = open(path, "rb").read()
    narrow = [m.decode("ascii") for m in re.findall(rb"[\x20-\x7e]{4,}", data)]
    return narrow + wide_strings(path)


def build_traces(exe):
    """What shows the build behind the program: a COFF symbol table (its file entries name the
    source and build folders), and those folders in its strings. The folders are this check's
    clone and the folder the program lies in (the build's)."""
    data = open(exe, "rb").read()
    failures = []
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return ["not a PE file"]
    # The COFF header's symbol count (the string table after it stays: it holds the section
    # names longer than eight characters).
    count = struct.unpack_from("<I", data, pe + 4 + 12)[0]
    if count:
        failures.append("a symbol table of %d entries" % count)
    folders = {os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
               os.path.dirname(os.path.abspath(exe))}
    folders |= {os.path.realpath(f) for f in folders}
    for line in strings(exe):
        if any(folder in line for folder in folders):
            failures.append("a folder of the build: " + line)
    return failures


def main():
    objdump, exe, deps_prefix = sys.argv[1], sys.argv[2], sys.argv[3]
    # The cache that holds every build of the third-party libraries, as the compilers saw it.
    deps_roots = {os.path.dirname(os.path.dirname(p))
                  for p in (os.path.abspath(deps_prefix), os.path.realpath(deps_prefix))}
    failures = []
    text = headers(objdump, exe)
    found = exports(text)
    if "large address aware" not in text.split("Time/Date", 1)[0]:
        failures.append("not large-address-aware")
    if found != EXPECTED:
        failures.append("exports %s, expected %s" % (sorted(found.items(), key=lambda x: x[1]),
                                                    sorted(EXPECTED.items(), key=lambda x: x[1])))
    imported = {m.lower() for m in re.findall(r"^\s*DLL Name: (\S+)", text, re.M)}
    if not imported:
        failures.append("no import table found")
    for dll in sorted(imported - ALLOWED_IMPORTS):
        failures.append("imports %s at its start: it would be looked for beside the program" % dll)
    folders = {}
    for line in strings(exe):
        folder = OPENSSL_FOLDER.match(line)
        if folder:
            folders[folder.group(1)] = folder.group(2)
        if "programdata" in line.lower():
            failures.append("a folder under ProgramData, which any user can create: " + line)
        elif CA_PATH.search(line):
            failures.append("a CA path of the build machine: " + line)
        elif any(root in line for root in deps_roots):
            failures.append("a folder of the third-party build: " + line)
        elif TEST_SEAM.search(line):
            failures.append("a test seam's variable: " + line)
    failures += build_traces(exe)
    for name in ("OPENSSLDIR", "ENGINESDIR", "MODULESDIR"):
        if name not in folders:
            failures.append("OpenSSL's %s is not among the strings" % name)
        elif not NOT_IN_A_NAME.search(folders[name].split(":", 1)[-1]):
            failures.append("OpenSSL's %s is a path that can be created: %s" % (name, folders[name]))
    # The wide name was OpenSSL's only lookup of the variable (GetEnvironmentVariableW).
    if any("OPENSSL_ia32cap" in w for w in wide_strings(exe)):
        failures.append("OpenSSL still looks OPENSSL_ia32cap up in the environment")
    for failure in failures:
        print(failure)
    if not failures:
        print("exports at ordinals 1-4, no CA path, build folder, test seam or creatable OpenSSL folder "
              "compiled in, no OPENSSL_ia32cap lookup, only known DLLs imported")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
