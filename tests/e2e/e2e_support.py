"""Shared by the e2e support tests: the arguments, the helper's hash under Wine, a small package."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "servers"))
from launch import fresh_dir  # noqa: E402

# argv: WINE_RUN TOOL SCRATCH (ctest passes them; unittest must not see them)
WINE_RUN, TOOL, SCRATCH = sys.argv[1:4]
del sys.argv[1:4]


def scratch(name):
    return fresh_dir(os.path.join(SCRATCH, name))


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def helper_hashes(paths):
    """{path: hash} by helpers/FileHash's GetFileHash, all files in one Wine run."""
    work = tempfile.mkdtemp(dir=SCRATCH)
    listing = os.path.join(work, "list.txt")
    out = os.path.join(work, "out.txt")
    by_win = {windows_path(p): p for p in paths}
    with open(listing, "w", encoding="utf-8") as f:
        f.write("".join(w + "\n" for w in by_win))
    subprocess.run([WINE_RUN, TOOL, windows_path(listing), windows_path(out)], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = {}
    with open(out, encoding="utf-8") as f:
        for line in f:
            h, _, w = line.rstrip("\n").partition("\t")
            result[by_win[w]] = int(h, 16)
    shutil.rmtree(work)
    if len(result) != len(paths):
        raise AssertionError("the helper hashed %d of %d files" % (len(result), len(paths)))
    return result
