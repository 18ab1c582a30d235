#!/usr/bin/env python3
"""Launcher of bench.verify: makes a 1 GiB "lumora.7z" and 150 part files (about 2 GiB in
all) once, then prints side by side the verification under Wine (the archive alone, the 150
parts on their threads, the parts again from the cache), the block hash alone over the same
bytes under Wine, and native `sha256sum` over the same files. Every contender reads the files
from the page cache (they were just written or read).

usage: bench_verify.py DATA_DIR -- WINE_RUN TEST_EXE [ARGS...]
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import bench_lines  # noqa: E402

ARCHIVE = 1 << 30
PARTS = 150
PART = 7 << 20


def make(data):
    stamp = os.path.join(data, ".made")
    if os.path.exists(stamp):
        return
    os.makedirs(os.path.join(data, "files"), exist_ok=True)
    chunk = os.urandom(16 << 20)

    def write(name, size, salt):
        with open(os.path.join(data, "files", name), "wb") as f:
            left, n = size, 0
            while left > 0:
                piece = chunk[: min(left, len(chunk))]
                f.write(bytes([(salt + n) & 0xFF]) + piece[1:])  # every chunk differs
                left -= len(piece)
                n += 1

    write("lumora.7z", ARCHIVE, 0)
    for i in range(PARTS):
        write(("data%04d.pak" if i % 3 else "c3part%04d.pak") % i, PART + i * 4097, i + 1)
    open(stamp, "w").close()


def main():
    split = sys.argv.index("--")
    data, wine_cmd = sys.argv[1], sys.argv[split + 1:]
    make(data)
    files = os.path.join(data, "files")
    names = sorted(os.listdir(files))
    total = sum(os.path.getsize(os.path.join(files, n)) for n in names)
    parts = [os.path.join(files, n) for n in names if n != "lumora.7z"]
    part_bytes = sum(os.path.getsize(p) for p in parts)

    subprocess.run(["cat"] + [os.path.join(files, n) for n in names], stdout=subprocess.DEVNULL, check=True)
    start = time.perf_counter()
    subprocess.run(["sha256sum", os.path.join(files, "lumora.7z")], stdout=subprocess.DEVNULL, check=True)
    sha_archive = time.perf_counter() - start
    start = time.perf_counter()
    subprocess.run(["sha256sum"] + parts, stdout=subprocess.DEVNULL, check=True)
    sha_parts = time.perf_counter() - start

    env = dict(os.environ, RV_BENCH_VERIFY_DIR=files)
    run = subprocess.run(wine_cmd, env=env, capture_output=True, text=True, errors="replace")
    figures = bench_lines.figures(run.stdout)
    if run.returncode != 0 or len(figures) != 5:
        sys.stdout.write(run.stdout[-3000:])
        sys.exit("bench.verify: the Wine program failed")

    def rate(seconds, size):
        return "%8.0f MB/s  (%.3f s)" % (size / 1e6 / seconds, seconds) if seconds > 0 else "   (no time)"

    print("bench.verify: %d files, %.2f GB in all (archive %.2f GB, %d parts %.2f GB), page-cached"
          % (len(names), total / 1e9, ARCHIVE / 1e9, len(parts), part_bytes / 1e9))
    rows = [
        ("verification of lumora.7z, Wine", *figures["verify_archive"]),
        ("verification of the parts, one thread each, Wine", *figures["verify_parts"]),
        ("the parts again (cache), Wine", *figures["verify_parts_again"]),
        ("  floor: as many threads doing nothing, Wine", *figures["threads_alone"]),
        ("block hash alone over all bytes in memory, Wine", *figures["hash_alone"]),
        ("sha256sum of lumora.7z, native", sha_archive, ARCHIVE),
        ("sha256sum of the parts, native, one process", sha_parts, part_bytes),
    ]
    for label, seconds, size in rows:
        print("  %-52s %s" % (label, rate(seconds, size)))
    print("  (MB/s of the parts' bytes; the floor row is the time of its threads alone)")


if __name__ == "__main__":
    main()
