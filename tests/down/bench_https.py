#!/usr/bin/env python3
"""Launcher of bench.https, inside launch.py (nginx over HTTPS with the test CA serves big.bin
and m0.bin ... m<N-1>.bin): runs the Wine program (NN_Down_nn and a minimal libcurl loop of the
same build, one contender per run), and native curl on the same files, and prints MB/s side
by side.

Each contender runs once per round, every other round in reverse order; the best run counts.

usage: bench_https.py CA_PEM FILES ROUNDS SCRATCH -- WINE_RUN BENCH_EXE
"""
import os
import re
import shutil
import subprocess
import sys
import time


def timed(args):
    start = time.perf_counter()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder))


def main():
    split = sys.argv.index("--")
    ca, files, rounds, scratch = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    wine_cmd = sys.argv[split + 1:]
    www = os.environ["RV_WWW_DIR"]
    port = os.environ["RV_MIRROR_PORTS"].split(",")[0]
    one = os.path.getsize(os.path.join(www, "big.bin"))
    many = sum(os.path.getsize(os.path.join(www, "m%d.bin" % i)) for i in range(files))

    env = dict(os.environ, RV_BENCH_CA=ca, RV_BENCH_FILES=str(files))
    best = {}

    def note(key, seconds, size):
        expected = one if key.endswith("_one") else many
        if size != expected:
            sys.exit("bench.https: %s wrote %d bytes, expected %d" % (key, size, expected))
        best[key] = min(best.get(key, seconds), seconds)

    def wine(key, urls):
        os.sync()
        run = subprocess.run(wine_cmd + [key], env=env, capture_output=True, text=True,
                             errors="replace")
        m = re.search(r"^BENCH (\w+) ([\d.]+) (\d+)", run.stdout, re.M)
        if run.returncode != 0 or not m:
            sys.stdout.write(run.stdout[-3000:] + run.stderr[-3000:])
            sys.exit("bench.https: the Wine program failed on " + key)
        note(key, float(m.group(2)), int(m.group(3)))

    def native(key, urls):
        out = os.path.join(scratch, key)
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        os.sync()
        args = ["curl", "-sS", "--no-progress-meter", "--fail", "--cacert", ca, "--parallel",
                "--parallel-max", "100"]
        for name in urls:
            args += ["-o", os.path.join(out, name), "https://127.0.0.1:%s/%s" % (port, name)]
        seconds = timed(args)
        note(key, seconds, folder_bytes(out))
        shutil.rmtree(out)

    contenders = [("nn", wine), ("loop", wine), ("curl", native)]
    urls = {"_one": ["big.bin"], "_many": ["m%d.bin" % i for i in range(files)]}
    for r in range(rounds):
        # Every other round in reverse order: no contender always runs first.
        for name, run in (contenders if r % 2 == 0 else contenders[::-1]):
            for suffix in ("_one", "_many"):
                run(name + suffix, urls[suffix])
    figures = dict((k, (v, one if k.endswith("_one") else many)) for k, v in best.items())

    rate = dict((k, v[1] / 1e6 / v[0]) for k, v in figures.items())
    print("bench.https: local nginx over HTTPS (TLS with the test CA), best of %d rounds; "
          "MB = 10^6 bytes" % rounds)
    print("%-44s %9s %9s %10s %12s" % ("", "seconds", "MB/s", "vs loop", "vs native"))
    titles = (("one file of %.0f MiB" % (one / 2**20), "_one"),
              ("%d files of %.0f MiB at once, aggregate" % (files, many / files / 2**20), "_many"))
    for title, suffix in titles:
        print(title)
        for label, key in (("  NN_Down_nn under Wine", "nn"),
                           ("  minimal libcurl loop under Wine", "loop"),
                           ("  native curl", "curl")):
            k = key + suffix
            print("%-44s %9.2f %9.1f %10.2f %12.3f" % (label, figures[k][0], rate[k],
                                                      rate[k] / rate["loop" + suffix],
                                                      rate[k] / rate["curl" + suffix]))


if __name__ == "__main__":
    main()
