#!/usr/bin/env python3
"""Launcher of bench.archive: makes the package once, then in each round extracts it with
rv7z and decodes it with libarchive under Wine (the test program; the two swap places from
one round to the next), and with native `7z x -mmt=1` and `bsdtar -xf`; prints MB/s of
unpacked output side by side.

usage: bench_archive.py DATA_DIR SCRATCH_DIR ROUNDS -- WINE_RUN TEST_EXE [ARGS...]
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
import bench_lines  # noqa: E402


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    # Every contender starts with no dirty pages of an earlier one still being written back.
    os.sync()


def timed(args, cwd=None):
    start = time.perf_counter()
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def tree_bytes(root):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(root) for f in fs)


def main():
    split = sys.argv.index("--")
    data, scratch, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    wine_cmd = sys.argv[split + 1:]
    subprocess.run([sys.executable, os.path.join(HERE, "make_bench_archive.py"), data], check=True)
    archive = os.path.join(data, "bench.7z")
    unpacked = tree_bytes(os.path.join(data, "src"))

    best = {}
    def note(name, seconds, size):
        if size != unpacked:
            sys.exit("bench.archive: %s wrote %d bytes, the package holds %d" % (name, size, unpacked))
        best[name] = min(best.get(name, seconds), seconds)

    for r in range(rounds):
        out = os.path.join(scratch, "rv7z")
        fresh(out)
        env = dict(os.environ, RV_BENCH_ARCHIVE=archive, RV_BENCH_OUT=out)
        if r % 2:
            env["RV_BENCH_RV7Z_FIRST"] = "1"
        run = subprocess.run(wine_cmd, env=env, capture_output=True, text=True, errors="replace")
        figures = bench_lines.figures(run.stdout)
        if run.returncode != 0 or len(figures) != 2:
            sys.stdout.write(run.stdout[-3000:])
            sys.exit("bench.archive: the Wine program failed")
        note("decode", *figures["decode"])
        note("rv7z", figures["rv7z"][0], tree_bytes(out))
        shutil.rmtree(out)

        out = os.path.join(scratch, "7z")
        fresh(out)
        note("7z", timed(["7z", "x", "-mmt=1", "-y", "-o" + out, archive]), tree_bytes(out))
        shutil.rmtree(out)
        out = os.path.join(scratch, "bsdtar")
        fresh(out)
        note("bsdtar", timed(["bsdtar", "-xf", archive, "-C", out]), tree_bytes(out))
        shutil.rmtree(out)

    mb = unpacked / 1e6
    rate = dict((k, mb / v) for k, v in best.items())
    rows = [("rv7z under Wine (decode + write)", "rv7z"),
            ("libarchive decode-only under Wine", "decode"),
            ("7z x -mmt=1, native", "7z"),
            ("bsdtar -xf, native", "bsdtar")]
    print("bench.archive: one solid LZMA2 7z, %.1f MB unpacked, %.1f MB packed; best of %d rounds"
          % (mb, os.path.getsize(archive) / 1e6, rounds))
    print("%-36s %8s %9s %12s %12s" % ("", "seconds", "MB/s", "vs decode", "vs native 7z"))
    for label, key in rows:
        print("%-36s %8.2f %9.1f %12.2f %12.2f" % (label, best[key], rate[key],
                                                   rate[key] / rate["decode"], rate[key] / rate["7z"]))


if __name__ == "__main__":
    main()
