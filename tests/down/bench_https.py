#!/usr/bin/env python3
"""Launcher of bench.https, inside launch.py (nginx over HTTPS with the test CA serves big.bin,
m0.bin ... m<N-1>.bin and l0.bin ... l<L-1>.bin): runs the Wine program (NN_Down_nn and a
minimal libcurl loop of the same build with the engine's TLS read-ahead, the floor of libcurl
under Wine; one contender per run), and native curl on the same files, and prints MB/s side by
side. NN_Down_nn fetches the large file with its own receive buffer (64 KiB) and with 16 KiB
(libcurl's default) and 256 KiB; it also fetches the L files in one call, whose peak private
memory (sampled during the call), peak working set, most transfers live at once, the most
bytes OpenSSL and libcurl held and its TLS connections (how many resumed a session of the call)
are printed, with its rate.

Each contender runs once per round, every other round in reverse order. Other programs share the
machine, so one run says little: each figure is the median of the rounds, printed with the
rounds' spread (their lowest and highest rate), and the engine/loop ratios are the medians of the
ratios of the same round (the two ran a moment apart, under the same load). Beside each rate: the
median CPU seconds (user and system) of the contender's process, which load moves less than time:
what the engine spends where threads contend (Wine's server is another process, not counted).

usage: bench_https.py CA_PEM FILES LIST_FILES ROUNDS SCRATCH -- WINE_RUN BENCH_EXE
"""
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import bench_lines  # noqa: E402

SETUPS = re.compile(r"^SETUPS (\d+) (\d+)", re.M)

LOAD_AT_START = os.getloadavg()


def child_cpu():
    """CPU seconds (user and system) of the children that ended so far."""
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


def timed(args):
    start = time.perf_counter()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder))


def main():
    split = sys.argv.index("--")
    ca, files, listed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rounds, scratch = int(sys.argv[4]), sys.argv[5]
    wine_cmd = sys.argv[split + 1:]
    www = os.environ["RV_WWW_DIR"]
    port = os.environ["RV_MIRROR_PORTS"].split(",")[0]
    one = os.path.getsize(os.path.join(www, "big.bin"))
    many = sum(os.path.getsize(os.path.join(www, "m%d.bin" % i)) for i in range(files))
    list_bytes = sum(os.path.getsize(os.path.join(www, "l%d.bin" % i)) for i in range(listed))

    env = dict(os.environ, RV_BENCH_CA=ca, RV_BENCH_FILES=str(files), RV_BENCH_LIST=str(listed))
    runs_of = {}  # key: the seconds of each round, in round order
    cpu_of = {}   # key: the CPU seconds of each round's process
    peak = {}
    setups = {}   # key: (connections, resumed) of the last round
    buffers = {"nn16k": 16 << 10, "nn256k": 256 << 10}  # the engine's own: 64 KiB

    def expected_bytes(key):
        return one if key.endswith("_one") else list_bytes if key.endswith("_list") else many

    def note_cpu(key, since):
        cpu_of.setdefault(key, []).append(child_cpu() - since)

    def note(key, seconds, size):
        if size != expected_bytes(key):
            sys.exit("bench.https: %s wrote %d bytes, expected %d"
                     % (key, size, expected_bytes(key)))
        runs_of.setdefault(key, []).append(seconds)

    def wine(key, urls):
        os.sync()
        contender = key
        run_env = env
        for prefix, size in buffers.items():
            if key.startswith(prefix + "_"):
                contender = "nn" + key[len(prefix):]
                run_env = dict(env, RV_BENCH_BUFFER=str(size))
        cpu = child_cpu()
        run = subprocess.run(wine_cmd + [contender], env=run_env, capture_output=True, text=True,
                             errors="replace")
        note_cpu(key, cpu)
        got = bench_lines.figures(run.stdout).get(contender)
        if run.returncode != 0 or not got:
            sys.stdout.write(run.stdout[-3000:] + run.stderr[-3000:])
            sys.exit("bench.https: the Wine program failed on " + key)
        note(key, *got)
        tls = SETUPS.search(run.stdout)
        if tls:
            setups[key] = (int(tls.group(1)), int(tls.group(2)))
        mem = bench_lines.memory(run.stdout)
        if mem:
            # Each figure's largest over the rounds.
            old = peak.get(key, (0,) * 5)
            peak[key] = tuple(max(o, g) for o, g in zip(old, mem))

    def native(key, urls):
        out = os.path.join(scratch, key)
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        os.sync()
        args = ["curl", "-sS", "--no-progress-meter", "--fail", "--cacert", ca, "--parallel",
                "--parallel-max", "100"]
        for name in urls:
            args += ["-o", os.path.join(out, name), "https://127.0.0.1:%s/%s" % (port, name)]
        cpu = child_cpu()
        seconds = timed(args)
        note_cpu(key, cpu)
        note(key, seconds, folder_bytes(out))
        shutil.rmtree(out)

    urls = {"_one": ["big.bin"], "_many": ["m%d.bin" % i for i in range(files)]}
    runs = [("nn_one", wine), ("nn_many", wine), ("loop_one", wine), ("loop_many", wine),
            ("curl_one", native), ("curl_many", native), ("nn16k_one", wine),
            ("nn256k_one", wine), ("nn_list", wine)]
    for r in range(rounds):
        # Every other round in reverse order: no contender always runs first.
        for key, run in (runs if r % 2 == 0 else runs[::-1]):
            run(key, urls.get(key[key.rindex("_"):], []))
    median = dict((k, statistics.median(v)) for k, v in runs_of.items())
    figures = dict((k, (v, expected_bytes(k))) for k, v in median.items())
    rate = dict((k, v[1] / 1e6 / v[0]) for k, v in figures.items())

    def rates(key):
        return [expected_bytes(key) / 1e6 / s for s in runs_of[key]]

    def spread(key):
        return "%.1f-%.1f" % (min(rates(key)), max(rates(key)))

    def cpu(key):
        return statistics.median(cpu_of[key])

    def round_ratios(key, base):
        return [a / b for a, b in zip(rates(key), rates(base))]

    print("bench.https: local nginx over HTTPS (TLS with the test CA), median of %d rounds "
          "(spread: the rounds' lowest and highest MB/s); MB = 10^6 bytes; CPU: seconds of "
          "the program's own CPU (user and system; Wine's server not counted)" % rounds)
    print("%-44s %9s %9s %13s %9s %10s %7s" % ("", "seconds", "MB/s", "spread MB/s", "vs loop",
                                               "vs native", "CPU"))
    titles = (("one file of %.0f MiB" % (one / 2**20), "_one"),
              ("%d files of %.0f MiB at once, aggregate" % (files, many / files / 2**20), "_many"))
    for title, suffix in titles:
        print(title)
        rows = [("  NN_Down_nn under Wine", "nn")]
        if suffix == "_one":
            rows += [("    with a 16 KiB receive buffer", "nn16k"),
                     ("    with a 256 KiB receive buffer", "nn256k")]
        rows += [("  minimal libcurl loop under Wine", "loop"), ("  native curl", "curl")]
        for label, key in rows:
            k = key + suffix
            print("%-44s %9.2f %9.1f %13s %9.2f %10.3f %7.1f"
                  % (label, figures[k][0], rate[k], spread(k), rate[k] / rate["loop" + suffix],
                     rate[k] / rate["curl" + suffix], cpu(k)))
    one_ratios = round_ratios("nn_one", "loop_one")
    many_ratios = round_ratios("nn_many", "loop_many")
    print("ratio NN_Down_nn / minimal libcurl loop (rate): one file %.2f, %d files at once %.2f"
          % (statistics.median(one_ratios), files, statistics.median(many_ratios)))
    print("  (medians of each round's ratio; their spread: one file %.2f-%.2f, %d files %.2f-%.2f)"
          % (min(one_ratios), max(one_ratios), files, min(many_ratios), max(many_ratios)))
    print("%d files of %.0f MiB in one NN_Down_nn call under Wine"
          % (listed, list_bytes / listed / 2**20))
    memory = peak.get("nn_list", (0,) * 5)
    print("%-44s %9.2f %9.1f %13s   peak private memory %.0f MB, peak working set %.0f MB"
          % ("  NN_Down_nn under Wine", figures["nn_list"][0], rate["nn_list"], spread("nn_list"),
             memory[0] / 1e6, memory[1] / 1e6))
    print("%-44s %9s %9s %13s   at most %d transfers live at once; OpenSSL held at most %.0f MB, "
          "libcurl %.0f MB" % ("", "", "", "", memory[2], memory[3] / 1e6, memory[4] / 1e6))
    connections, resumed = setups.get("nn_list", (0, 0))
    print("%-44s %9s %9s %13s   %d TLS connections (a size probe and a transfer per file), %d of "
          "them resumed a session of the call" % ("", "", "", "", connections, resumed))
    print("the %d-file call: %.1f MB/s (median; rounds %s MB/s), CPU %.1f s (rounds %s); "
          "memory: the highest of the rounds"
          % (listed, rate["nn_list"], ", ".join("%.1f" % r for r in rates("nn_list")),
             cpu("nn_list"), ", ".join("%.1f" % c for c in cpu_of["nn_list"])))
    print("(the engine's receive buffer is 64 KiB; the two rows under its own run the same "
          "build with another size; the loop reads ahead as the engine does, with libcurl's "
          "default buffer)")
    print("load average (1, 5, 15 min) at the start %.2f %.2f %.2f, at the end %.2f %.2f %.2f"
          % (LOAD_AT_START + os.getloadavg()))


if __name__ == "__main__":
    main()
