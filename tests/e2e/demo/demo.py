#!/usr/bin/env python3
"""The demo (run by scripts/demo inside tests/servers/event_server.py, which gives it
RV_EVENT_PORT and RV_EVENT_LOG): a demo package on the local CDN, the test product under Wine
pointed at it, and a summary at the end.

  demo.py BUILD WORK [--display auto|none|:N] [--profile demo] [--rate 10m|none]
          [--timeout SECONDS] [--clean]

With a reachable display (auto: $DISPLAY) the window shows there and a person clicks Install and
Play; otherwise the run has an Xvfb of its own, clicks itself and leaves a screenshot of each
phase in WORK. --rate limits each connection of the main source (nginx's limit_rate), so that
the download lasts long enough to be watched; "none" serves at full speed. --clean removes
the run's prefix (with the installed game) after a good run. The exit status is 0 only when the install became ready to play and the
installed tree matched the package (and, clicked here, Play started the updater and ended the
installer with code 0).
"""
import argparse
import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_install  # noqa: E402
import demo_run  # noqa: E402
from demo_run import say  # noqa: E402

MB = 1e6


def rate_text(rate):
    """nginx's rate ("10m", "500k", "100000") in words."""
    units = {"k": "KB/s", "m": "MB/s"}
    if rate == "none":
        return "full speed"
    return rate[:-1] + " " + units[rate[-1].lower()] if rate[-1].lower() in units else rate + " bytes/s"


def interrupted(signum, frame):
    raise SystemExit("demo: stopped by signal %d" % signum)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("build")
    p.add_argument("work")
    p.add_argument("--display", default="auto")
    p.add_argument("--profile", default="demo")
    p.add_argument("--rate", default="10m")
    p.add_argument("--timeout", type=float, default=3600)
    p.add_argument("--clean", action="store_true")
    a = p.parse_args()
    signal.signal(signal.SIGTERM, interrupted)
    started = time.monotonic()
    build, work = os.path.abspath(a.build), os.path.abspath(a.work)
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "demo.pid"), "w") as f:  # scripts/demo stops the demo by it
        f.write("%d\n" % os.getpid())
    for old in os.listdir(work):
        if old.endswith(".png") or old == "pids":
            os.remove(os.path.join(work, old))

    display = os.environ.get("DISPLAY") if a.display == "auto" else a.display
    if display in ("none", "") or not demo_run.display_reachable(display):
        display = None

    say("demo: making the %s package" % a.profile)
    package = os.path.join(work, "package")
    manifest = demo_run.make_package(package, a.profile, build)
    size = manifest["archive"]["size"] + sum(x["size"] for x in manifest["parts"])
    say("demo: starting the CDN and the event service on 127.0.0.1")
    cdn = demo_run.serve_cdn(package, os.path.join(work, "cdn"), build)
    run, ok = None, False
    try:
        if a.rate != "none":
            cdn.throttle("main", a.rate)
        # Its processes are listed in WORK/pids for scripts/demo's clean-up.
        run = demo_run.Run(build, os.path.join(work, "run"), display, os.path.join(work, "pids"))
        config = demo_run.product_config(cdn, os.environ["RV_EVENT_PORT"])
        say("demo: CDN %s (%s a connection), events on %s" % (
            cdn.bases["domainurl"], rate_text(a.rate), config["eventhost"]))
        run.start(config)
        install = demo_install.Install(run, manifest, package, shots=None if run.person else work)
        if run.person:
            say("demo: the installer is on display %s: click Install, and Play at the end"
                % display)
        else:
            say("demo: no display: the installer runs on Xvfb %s and is clicked here" % run.display)
        ready = install.follow(a.timeout, click=not run.person)
        ready_at = time.monotonic()
        ended = False
        if ready and not run.person:
            ended = install.play()
        elif ready:
            ended = install.wait_exit(a.timeout)

        # ---- the summary ----
        matching, missing, differing = install.check_tree()
        total = len(manifest["installed"])
        fetched, requests, by = demo_install.fetched_bytes(cdn)
        events = demo_install.events_received(os.environ.get("RV_EVENT_LOG", ""))
        say("demo: summary")
        if ready and install.clicked:
            say("  install      ready to play %.1f s after Install (the whole demo %.1f s)"
                % (ready_at - install.clicked, time.monotonic() - started))
        else:
            say("  install      NOT ready to play (last state: %s; the whole demo %.1f s)"
                % (install.states[-1] if install.states else "none", time.monotonic() - started))
        say("  fetched      %.1f MB in %d requests (%s); the package's files are %.1f MB"
            % (fetched / MB, requests,
               ", ".join("%s %.1f MB" % (k, v / MB) for k, v in sorted(by.items())) or "none",
               size / MB))
        unsigned = sum(1 for _, ok in events if not ok)
        say("  events       %d received, %s: %s" % (
            len(events), "all signed" if not unsigned else "%d with a bad signature" % unsigned,
            demo_install.event_counts(events) or "none"))
        say("  tree         %d of %d files match the package%s%s" % (
            matching, total, ", %d missing" % missing if missing else "",
            ", %d differ (%s)" % (len(differing), ", ".join(differing[:5])) if differing else ""))
        if install.popups:
            say("  message boxes: %s" % "; ".join(install.popups))
        updater = ended and install.updater_started()
        if ended:
            say("  play         %s; the installer ended with code %d" % (
                "autoUpdate.exe started" if updater else "autoUpdate.exe did NOT start",
                install.exit_code))
        if not run.person:
            shots = sorted(n for n in os.listdir(work) if n.endswith(".png"))
            say("  screenshots  %s" % (", ".join(os.path.join(work, n) for n in shots) or "none"))
        # Clicked here, Play must also have started the updater and ended the installer.
        played = run.person or (updater and install.exit_code == 0)
        ok = ready and matching == total and played
        say("demo: %s" % ("OK" if ok else "FAILED"))
        return 0 if ok else 1
    finally:
        if run:
            run.close()
        cdn.close()
        if run and a.clean and ok:
            shutil.rmtree(run.work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
