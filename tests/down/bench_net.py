#!/usr/bin/env python3
"""Driver of bench.net, run inside launch.py (nginx mirrors and the file are up): the same
file fetched from the local nginx mirrors by NN_Down_n1 with all mirrors and with one mirror
(one range, one connection) under Wine, and by native `aria2c -x4 -s4` from the same mirrors;
every copy is checked against the served file. For scale, the receive loop of a range alone
(one connection, counted in pieces of at most 256 bytes, nothing written) on the first 256 MiB
under Wine. Prints MB/s and ratios side by side, for each of three rounds in one run (after one uncounted
warm-up download), so that the spread of a loaded machine shows.

usage: bench_net.py FILE_NAME -- WINE_RUN TEST_EXE [ARGS...]
"""
import hashlib
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import bench_lines  # noqa: E402


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(8 << 20), b""):
            h.update(block)
    return h.hexdigest()


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    os.sync()  # no dirty pages of an earlier contender are written back during the next one


def main():
    split = sys.argv.index("--")
    name = sys.argv[1]
    wine_cmd = sys.argv[split + 1:]
    www = os.environ["RV_WWW_DIR"]
    ports = os.environ["RV_MIRROR_PORTS"].split(",")
    urls = ["http://127.0.0.1:%s/%s" % (p, name) for p in ports]
    served = os.path.join(www, name)
    size = os.path.getsize(served)
    want = digest(served)
    scratch = os.path.join(os.path.dirname(www), "out")

    def check(key, folder):
        got = digest(os.path.join(folder, name))
        if got != want:
            sys.exit("bench.net: %s wrote other bytes (sha256 %s, served %s)" % (key, got, want))

    ceiling_bytes = min(size, 256 << 20)
    sizes = {"ceiling": ceiling_bytes}

    def wine(key, mirrors, test):
        out = os.path.join(scratch, key)
        fresh(out)
        env = dict(os.environ, RV_BENCH_URLS="|".join(mirrors), RV_BENCH_OUT=out, RV_BENCH_NAME=key,
                   RV_BENCH_FILE=name, RV_BENCH_BYTES=str(ceiling_bytes))
        run = subprocess.run(wine_cmd + ["--gtest_filter=BenchNet." + test], env=env,
                             capture_output=True, text=True, errors="replace")
        got = bench_lines.figures(run.stdout).get(key)
        if run.returncode != 0 or not got or got[1] != sizes.get(key, size):
            sys.stdout.write(run.stdout[-3000:])
            sys.exit("bench.net: the Wine program failed (%s)" % key)
        if key != "ceiling":
            check(key, out)
        shutil.rmtree(out)
        return got[0]

    def aria2c():
        out = os.path.join(scratch, "aria2c")
        fresh(out)
        start = time.perf_counter()
        subprocess.run(["aria2c", "-x4", "-s4", "-k1M", "--file-allocation=none", "--quiet=true",
                        "--allow-overwrite=true", "-d", out, "-o", name] + urls, check=True)
        seconds = time.perf_counter() - start
        check("aria2c", out)
        shutil.rmtree(out)
        return seconds

    contenders = [("n1", lambda: wine("n1", urls, "SegmentedDownload")),
                  ("single", lambda: wine("single", urls[:1], "SegmentedDownload")),
                  ("aria2c", aria2c),
                  ("ceiling", lambda: wine("ceiling", urls[:1], "ReceiveCeiling"))]
    rows = [("NN_Down_n1, %d mirrors, under Wine" % len(urls), "n1"),
            ("NN_Down_n1, 1 mirror (one connection), Wine", "single"),
            ("aria2c -x4 -s4, native", "aria2c"),
            ("receive loop alone, 1 connection, Wine (*)", "ceiling")]
    print("bench.net: one %.0f MB file from %d local nginx mirrors (127.0.0.1), plain HTTP; "
          "every copy sha256-checked; three rounds" % (size / 1e6, len(urls)))
    print("%-44s %9s %9s %12s %12s" % ("", "seconds", "MB/s", "vs single", "vs aria2c"))
    # A first run that is not counted: the first download after the servers started was often
    # the slowest of its run (page cache, nginx and Wine warming up).
    wine("n1", urls, "SegmentedDownload")
    for r in range(3):
        # Every other round in reverse order: no contender always runs first.
        order = contenders if r % 2 == 0 else contenders[::-1]
        seconds = dict((key, run()) for key, run in order)
        rate = dict((k, sizes.get(k, size) / 1e6 / v) for k, v in seconds.items())
        load = os.getloadavg()
        print("round %d (load average %.1f %.1f %.1f)" % ((r + 1,) + load))
        for label, key in rows:
            print("  %-42s %9.2f %9.1f %12.2f %12.3f" % (label, seconds[key], rate[key],
                                                       rate[key] / rate["single"],
                                                       rate[key] / rate["aria2c"]))
        sys.stdout.flush()
    print("(*) the range thread's receive loop without the download around it, on the first "
          "%.0f MB: one select and one recv for all that has arrived, counted in pieces of at "
          "most 256 bytes" % (ceiling_bytes / 1e6))

if __name__ == "__main__":
    main()
