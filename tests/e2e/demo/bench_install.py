#!/usr/bin/env python3
"""bench.install (scripts/bench install; run inside tests/servers/event_server.py): a clean
install of the bench package (a 1 GiB archive and 150 part files of 500 MB) by the test product
under Wine from local nginx over HTTPS, beside the lower bounds measured in the same run on the
same bytes from the same server: the minimal libcurl loop of bench.https (with the engine's TLS
read-ahead: the floor of libcurl under Wine) for the downloads, in the installer's order (the
archive alone, then the parts at once: the parts are fetched once the archive has passed its
check), libarchive decode-only of bench.archive for the extraction, the block hash alone of
bench.verify for the verification.
Prints each bound, their sum, native curl on the same files beside the loop, the whole install
and the ratio (the goal: at most 1.3 times the sum), then where the time went: the install's
phases (bench_phases.py) with the CPU, threads and connections of each, beside the same for the
loop.

usage: bench_install.py BUILD SCRATCH WINE_RUN BENCH_HTTPS_EXE BENCH_ARCHIVE_EXE BENCH_VERIFY_EXE
"""
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "common"))
import bench_lines  # noqa: E402
import bench_phases  # noqa: E402
import demo_install  # noqa: E402
import demo_run  # noqa: E402
from demo_run import say  # noqa: E402

GOAL = 1.3


def figures(args, env, what):
    """Runs a bound program under Wine; its "BENCH name seconds bytes" lines as a dict."""
    os.sync()
    run = subprocess.run(args, env=dict(os.environ, **env), capture_output=True, text=True,
                         errors="replace")
    found = bench_lines.figures(run.stdout)
    if run.returncode != 0 or not found:
        sys.stdout.write(run.stdout[-3000:] + run.stderr[-2000:])
        sys.exit("bench.install: the %s bound failed" % what)
    return found


def serve_as_loop_files(www, files):
    """The files under the names the loop of bench.https fetches: m0.bin, m1.bin, ..."""
    for name in os.listdir(www):
        if re.fullmatch(r"m\d+\.bin", name):
            os.unlink(os.path.join(www, name))
    for i, src in enumerate(files):
        os.link(src, os.path.join(www, "m%d.bin" % i))
    return ["m%d.bin" % i for i in range(len(files))]


def native_curl(cdn, names, out):
    """Native curl fetching the names from the CDN's main endpoint all at once: (seconds, bytes)."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    args = ["curl", "-sS", "--no-progress-meter", "--fail", "--cacert", cdn.ca, "--parallel",
            "--parallel-max", str(len(names))]
    for name in names:
        args += ["-o", os.path.join(out, name),
                 "https://127.0.0.1:%d/%s" % (cdn.ports["main"], name)]
    os.sync()
    start = time.perf_counter()
    subprocess.run(args, check=True)
    seconds = time.perf_counter() - start
    got = sum(os.path.getsize(os.path.join(out, name)) for name in names)
    shutil.rmtree(out)
    return seconds, got


def package_for(scratch, build):
    """The bench package, made once per build and kept (it takes about half a minute)."""
    out = os.path.join(scratch, "package")
    stub = os.path.join(build, "tests", "app", "app_updater_stub.exe")
    try:
        manifest = demo_run.packager.load_manifest(out)
        added = [f for f in manifest["tree"] if f["path"] == "autoUpdate.exe"]
        if manifest["profile"] == "bench" and added and added[0]["size"] == os.path.getsize(stub):
            return out, manifest
    except (OSError, ValueError, KeyError):
        pass
    say("bench.install: making the bench package")
    return out, demo_run.make_package(out, "bench", build)


def link_all(pairs, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for src, name in pairs:
        os.link(src, os.path.join(folder, name))


def say_use(use):
    """The CPU (cores busy on average), threads and connections of a span, as one text."""
    if not use:
        return ""
    c = use["cores"]
    return "%5.2f %5.2f %5.2f %4d %4d" % (c["windows"], c["wineserver"], c["nginx"],
                                           use["threads"], use["connections"])


def say_loop(step, seconds, count, watched):
    """One step of the loop: its time and rate, with the CPU, threads and connections."""
    entries, samples = watched
    say("  the loop, %s: %.2f s, %.1f MB/s" % (step, seconds, count / 1e6 / seconds))
    if samples:
        say("    %-54s %s" % ("CPU (cores) Windows, wineserver, nginx; threads, conns:",
                              say_use(bench_phases.use_between(samples, samples[0][0], samples[-1][0]))))


def say_phases(cut, samples, clicked):
    say("  the install's phases (seconds from the Install click; CPU in cores busy on average:"
        " the Windows processes, their wineserver, nginx; the product's threads and the "
        "connections to the CDN at most)")
    say("  %-48s %7s %7s %7s  %5s %5s %5s %4s %4s" % ("", "from", "seconds", "MB/s", "win",
                                                     "wsrv", "nginx", "thr", "conn"))
    for label, start, end, count in cut:
        rate = "%7.1f" % (count / 1e6 / (end - start)) if count and end > start else "%7s" % ""
        say("  %-48s %7.2f %7.2f %s  %s" % (label, start - clicked, end - start, rate,
                                          say_use(bench_phases.use_between(samples, start, end))))


class Watch:
    """The access log and the processes' CPU, from now until stop()."""

    def __init__(self, prefix, cdn, thread_name, since=None):
        self.log = bench_phases.LogTail(cdn.access_log_path,
                                        cdn.log_mark() if since is None else since)
        self.cpu = bench_phases.CpuSampler(prefix, cdn.state, cdn.ports["main"], thread_name)

    def stop(self):
        return self.log.stop(), self.cpu.stop()


CLOCK_OFFSET = time.time() - time.monotonic()
LOAD_AT_START = " ".join(open("/proc/loadavg").read().split()[:3])


def main():
    build, scratch, wine_run, https_exe, archive_exe, verify_exe = sys.argv[1:7]
    build, scratch = os.path.abspath(build), os.path.abspath(scratch)
    os.makedirs(scratch, exist_ok=True)
    package, manifest = package_for(scratch, build)
    main_root = os.path.join(package, manifest["sources"]["main"])
    archive = os.path.join(main_root, manifest["archive"]["url"])
    parts = [os.path.join(main_root, p["url"]) for p in manifest["parts"]]
    fetched = [archive] + parts
    size = sum(os.path.getsize(f) for f in fetched)

    cdn = demo_run.serve_cdn(package, os.path.join(scratch, "cdn"), build)
    run = None
    try:
        # ---- the bounds, on the same bytes from the same nginx ----
        # The loop of bench.https fetches m0.bin ... from the server's root of the CDN's main
        # endpoint. The installer fetches the archive alone, then the parts together once the
        # archive passed its check: the loop and native curl do the same, one step after the
        # other, and their steps add up.
        www = os.path.join(cdn.state, "www", "main")
        loop, native, loop_steps = (0.0, 0), (0.0, 0), []
        for step, files in (("the archive", [archive]), ("the parts at once", parts)):
            names = serve_as_loop_files(www, files)
            say("bench.install: bound of the downloads, %s (minimal libcurl loop, %d files)"
                % (step, len(files)))
            watch = Watch(demo_run.harness_env(build)["WINEPREFIX"], cdn, "bench.https")
            got = figures([wine_run, https_exe, "loop_many"],
                          {"RV_MIRROR_PORTS": str(cdn.ports["main"]), "RV_BENCH_CA": cdn.ca,
                           "RV_BENCH_FILES": str(len(files))}, "download")["loop_many"]
            loop_steps.append((step, got[0], got[1], watch.stop()))
            loop = (loop[0] + got[0], loop[1] + got[1])
            say("bench.install: native curl on the same files, %s" % step)
            got = native_curl(cdn, names, os.path.join(scratch, "native"))
            native = (native[0] + got[0], native[1] + got[1])
        if loop[1] != size:
            sys.exit("bench.install: the loop fetched %d bytes of %d" % (loop[1], size))
        if native[1] != size:
            sys.exit("bench.install: native curl fetched %d bytes of %d" % (native[1], size))
        say("bench.install: bound of the extraction (libarchive decode-only)")
        out = os.path.join(scratch, "rv7z")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        unpack = figures([wine_run, archive_exe],
                         {"RV_BENCH_ARCHIVE": archive, "RV_BENCH_OUT": out}, "extraction")
        shutil.rmtree(out)
        say("bench.install: bound of the verification (block hash alone)")
        files = os.path.join(scratch, "verify")
        link_all([(archive, "lumora.7z")] + [(p, os.path.basename(p)) for p in parts], files)
        verify = figures([wine_run, verify_exe], {"RV_BENCH_VERIFY_DIR": files}, "verification")
        shutil.rmtree(files)

        # ---- the whole install ----
        say("bench.install: the whole install by the test product")
        mark = cdn.log_mark()
        run = demo_run.Run(build, os.path.join(scratch, "run"))
        run.start(demo_run.product_config(cdn, os.environ["RV_EVENT_PORT"]))
        install = demo_install.Install(run, manifest, package, tag="bench.install")
        os.sync()
        watch = Watch(run.prefix, cdn, "RavelinDownloader", since=mark)
        ready = install.follow(3600)
        install_watch = watch.stop()
        seconds = (install.seen["ready"] - install.clicked) if ready else None
        matching, missing, differing = install.check_tree()
        install_bytes = sum(e["bytes"] for e in cdn.access_log(since=mark))
        states = bench_phases.driver_states(os.path.join(run.work, "driver.log"))
    finally:
        if run:
            run.close()
        cdn.close()

    # (label, seconds, bytes it went through)
    bounds = [("downloads: minimal libcurl loop, archive then parts", *loop),
              ("extraction: libarchive decode-only (MB/s unpacked)", *unpack["decode"]),
              ("verification: block hash alone over every byte", *verify["hash_alone"])]
    total = sum(s for _, s, _ in bounds)
    say("bench.install: the bench package from local nginx over HTTPS (TLS, test CA), under Wine;"
        " archive %.2f GB, %d parts %.2f GB; MB = 10^6 bytes"
        % (manifest["archive"]["size"] / 1e9, len(parts), (size - manifest["archive"]["size"]) / 1e9))
    say("  %-56s %9s %9s" % ("", "seconds", "MB/s"))
    for label, s, count in bounds:
        say("  %-56s %9.2f %9.1f" % (label, s, count / 1e6 / s))
    say("  %-56s %9.2f" % ("sum of the bounds", total))
    say("  beside the downloads' bound: native curl, the same files in the same steps %.2f s, %.1f MB/s "
        "(the loop at %.2f of its rate)" % (native[0], size / 1e6 / native[0], native[0] / loop[0]))
    say("  beside: rv7z extraction with writing %.2f s; the installer's verification of the "
        "archive %.2f s and of the parts %.2f s" % (unpack["rv7z"][0], verify["verify_archive"][0],
                                                     verify["verify_parts"][0]))
    if seconds is None:
        say("  %-56s %9s" % ("whole install, Install to ready to play", "FAILED"))
        say("bench.install: the install did not become ready to play (last state %s)"
            % (install.states[-1] if install.states else "none"))
        return 1
    say("  %-56s %9.2f %9.1f" % ("whole install, Install to ready to play", seconds,
                                  size / 1e6 / seconds))
    say("  %-56s %9.2f   (goal: at most %.1f)" % ("ratio: whole install / sum of the bounds",
                                                   seconds / total, GOAL))
    say("  the install fetched %.1f MB; its tree: %d of %d files match%s" % (
        install_bytes / 1e6, matching, len(manifest["installed"]),
        "" if matching == len(manifest["installed"]) else
        " (%d missing, %d differ)" % (missing, len(differing))))
    for step in loop_steps:
        say_loop(*step)
    events = bench_phases.events_stamped(os.environ.get("RV_EVENT_LOG", ""), CLOCK_OFFSET)
    say_phases(bench_phases.phases(install.clicked, install_watch[0], events, states,
                                   "lumora.7z", [p["name"] for p in manifest["parts"]]),
               install_watch[1], install.clicked)
    say("  load average (1, 5, 15 min) at the start %s, at the end %s"
        % (LOAD_AT_START, " ".join(open("/proc/loadavg").read().split()[:3])))
    shutil.rmtree(os.path.join(scratch, "run"), ignore_errors=True)  # the installed GB
    return 0 if matching == len(manifest["installed"]) else 1


if __name__ == "__main__":
    sys.exit(main())
