"""One run of the test product against the local CDN, for scripts/demo and bench.install: a Wine
prefix and (without a person's display) an Xvfb of the run's own, the product started through
demo_driver.exe with its configuration pointing at the CDN and the event service, its phases
followed, screenshots taken, and the installed tree checked against the package.

Everything the run starts it stops again by process id (Run.close), its own wineserver included.
"""
import filecmp
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "servers"))
from cdn import Cdn  # noqa: E402,F401  (re-exported for the callers)
import package as packager  # noqa: E402

PHASES = ("setup", "downloading", "extracting", "ready")
# Seconds between seeing a phase and photographing it: the translucent window repaints on its
# own timer, a little after its controls change.
SETTLE = {"setup": 1.0, "downloading": 0.6, "extracting": 0.6, "ready": 1.5}


def say(text):
    print(text, flush=True)


def display_reachable(display):
    if not display:
        return False
    return subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def harness_env(build):
    """The environment the build's harness gives every Windows program (loader, arch, ...)."""
    out = subprocess.run([os.path.join(build, "harness", "harness"), "env"], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    env = {}
    for line in out.splitlines():
        if line.startswith("export ") and "=" in line:
            key, _, value = line[len("export "):].partition("=")
            env[key] = value.strip("'\"")
    return env


def make_package(out, profile, build, seed=7):
    """The package of the profile, with the updater stand-in as autoUpdate.exe for Play."""
    stub = os.path.join(build, "tests", "app", "app_updater_stub.exe")
    return packager.make_package(out, profile=profile, seed=seed,
                                 add=["%s=autoUpdate.exe" % stub], log=lambda t: say("  " + t))


def serve_cdn(package, state, build):
    """The CDN with the certificates of the CA that the test product embeds."""
    return Cdn.serve(package, state, pki=os.path.join(build, "tests", "app", "res", "pki"))


class Run:
    """The product in a prefix of its own under work/, on display (a person's) or on an Xvfb
    that the run starts; close() stops all of it."""

    def __init__(self, build, work, display=None, pid_file=None):
        self.build, self.work, self.pid_file = build, work, pid_file
        self.procs = []  # (name, Popen) started here, stopped in reverse order
        self.driver = None
        self.lines = queue.Queue()
        self.person = display is not None
        self.prefix, self.env = None, None
        os.makedirs(work, exist_ok=True)
        try:
            self._set_up(display)
        except BaseException:
            self.close()  # the Xvfb it may have started already
            raise

    def _set_up(self, display):
        build, work = self.build, self.work
        self.display = display or self._start_xvfb()
        self._make_prefix()
        harness = harness_env(build)
        self.loader = harness["WINELOADER"]
        self.env = dict(os.environ)
        self.env.update(WINEARCH=harness["WINEARCH"], WINELOADER=self.loader,
                        WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        HOME=os.path.join(work, "home"), DISPLAY=self.display,
                        WINEDLLOVERRIDES="winemenubuilder.exe=d", LANG="zh_CN.UTF-8",
                        LC_ALL="zh_CN.UTF-8", RV_SOURCE_DIR=SOURCE,
                        # The product's copy and the browser stand-in's log land under work/.
                        RV_BUILD_DIR=work)
        os.makedirs(self.env["HOME"], exist_ok=True)
        os.makedirs(os.path.join(work, "harness"), exist_ok=True)

    def _started(self, name, proc):
        """Notes a process to stop; with a pid file, also there (for a clean-up from outside)."""
        self.procs.append((name, proc))
        if self.pid_file:
            with open(self.pid_file, "a") as f:
                f.write("%s %d\n" % (name, proc.pid))

    # ---- the machine ----
    def _start_xvfb(self):
        """An Xvfb of the frame's size (the window then fills every screenshot), with a
        compositor for the translucent frame when one is installed."""
        read, write = os.pipe()
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp", "-ac"], pass_fds=(write,),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write)
        self._started("Xvfb", proc)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            piece = os.read(read, 16)
            if not piece:
                break
            number += piece
        os.close(read)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        display = ":" + number.decode().strip()
        if shutil.which("xcompmgr"):
            comp = subprocess.Popen(["xcompmgr", "-d", display], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
            self._started("xcompmgr", comp)
        return display

    def _make_prefix(self):
        """A copy of the harness's prefix template: the test prefix stays untouched by the
        install (registry markers, uninstall entry, shortcuts)."""
        self.prefix = os.path.join(self.work, "wine")
        shutil.rmtree(self.prefix, ignore_errors=True)
        ready = os.path.join(self.build, "wine", ".ready")
        if not os.path.exists(ready):  # no test has run in this build yet: let the harness make it
            harness = os.path.join(self.build, "harness", "harness")
            subprocess.run([harness, "up"], check=True, stdout=subprocess.DEVNULL)
            subprocess.run([harness, "down"], check=True, stdout=subprocess.DEVNULL)
        key = open(ready).read().strip()
        cache = os.environ.get("RAVELIN_WINE_CACHE") or os.path.join(
            os.path.expanduser("~"), ".cache", "ravelin-wine")
        template = os.path.join(cache, key)
        if not os.path.isdir(template):
            template = os.path.join(self.build, "wine")
        subprocess.run(["cp", "-a", template, self.prefix], check=True)

    def linux_path(self, win):
        """The Linux path of a Windows path of this prefix (drives C: and Z:)."""
        drive, rest = win[:2].upper(), win[2:].replace("\\", "/").lstrip("/")
        if drive == "Z:":
            return "/" + rest
        if drive == "C:":
            return os.path.join(self.prefix, "drive_c", rest)
        out = subprocess.run([self.loader, "winepath.exe", "-u", win], env=self.env,
                             stdout=subprocess.PIPE, text=True, stderr=subprocess.DEVNULL)
        return out.stdout.strip()

    # ---- the product ----
    def start(self, config):
        """Starts the product through the driver with these configuration keys replaced."""
        exe = os.path.join(self.build, "tests", "e2e", "demo", "demo_driver.exe")
        args = [self.loader, exe] + ["%s=%s" % kv for kv in sorted(config.items())]
        log = open(os.path.join(self.work, "driver.log"), "w", encoding="utf-8")
        self.driver = subprocess.Popen(args, env=self.env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
        self._started("demo_driver", self.driver)

        def pump():
            for raw in self.driver.stdout:
                line = raw.decode("utf-8", "replace").rstrip("\r\n")
                log.write("%8.2f %s\n" % (time.monotonic(), line))
                log.flush()
                self.lines.put(line)
            log.close()
            self.lines.put(None)

        threading.Thread(target=pump, daemon=True).start()

    def send(self, command):
        self.driver.stdin.write((command + "\n").encode())
        self.driver.stdin.flush()

    def next_line(self, timeout):
        """The driver's next line; "" when none came within timeout, None once it ended."""
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return ""

    def screenshot(self, path):
        if self.person:
            return False  # never photograph a person's desktop
        return subprocess.run(["import", "-display", self.display, "-window", "root", path],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def close(self):
        if self.driver and self.driver.poll() is None:
            try:
                self.send("close")
            except OSError:
                pass
        # Every Windows process of this run lives in its own prefix: its wineserver ends them.
        if self.env and os.path.isdir(self.prefix):
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        for _, proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.procs = []


def product_config(cdn, event_port):
    """The configuration keys that point the product at this CDN and event service."""
    config = dict(cdn.bases)
    config["eventhost"] = "127.0.0.1:%s" % event_port
    return config


class Install:
    """Follows one install through its phases: clicks when the run has no person, takes the
    screenshots, and notes when each phase was first seen."""

    def __init__(self, run, manifest, package, shots=None, tag="demo"):
        self.run, self.manifest, self.package, self.shots = run, manifest, package, shots
        self.tag = tag  # the prefix of the lines it prints
        self.folder = None  # the install folder (Linux path)
        self.seen = {}  # phase -> monotonic time first seen
        self.states = []  # the driver's state lines
        self.popups = []
        self.amount = 0.0  # the share of the download the window shows (0 to 1)
        self.exit_code = None
        self.changed = time.monotonic()  # when the last state line came
        self.clicked = None  # when Install was clicked (or first seen running, for a person)

    def _shot(self, phase):
        if phase in self.seen:
            return
        self.seen[phase] = time.monotonic()
        if self.shots:
            time.sleep(SETTLE[phase])
            name = "%d-%s.png" % (PHASES.index(phase) + 1, phase)
            if self.run.screenshot(os.path.join(self.shots, name)):
                say("%s: screenshot %s" % (self.tag, os.path.join(self.shots, name)))

    def _extracted_share(self):
        tree = self.manifest["tree"]
        present = sum(1 for f in tree if os.path.exists(os.path.join(self.folder, f["path"])))
        return present / max(1, len(tree))

    def _handle(self, line):
        if line.startswith("folder "):
            self.folder = self.run.linux_path(line[len("folder "):])
        elif line.startswith("state "):
            self.states.append(line[len("state "):])
            self.changed = time.monotonic()
            say("%s: %s" % (self.tag, line))
        elif line.startswith("amount "):
            # "下载量: 143.1MB/193.1MB"
            m = re.search(r"([\d.]+)MB/([\d.]+)MB", line)
            if m and float(m.group(2)) > 0:
                self.amount = float(m.group(1)) / float(m.group(2))
        elif line.startswith("popup "):
            self.popups.append(line[len("popup "):])
            say("%s: %s" % (self.tag, line))
        elif line.startswith("exit "):
            self.exit_code = int(line.split()[1])
        elif line.startswith("error "):
            raise RuntimeError("the driver: " + line[len("error "):])

    def state(self):
        return self.states[-1].split(" | ")[0] if self.states else ""

    def follow(self, timeout, click=True):
        """Until the ready phase (True) or the end of the product or timeout (False)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            line = self.run.next_line(0.2)
            if line is None or self.exit_code is not None:
                return False
            if line:
                self._handle(line)
            state = self.state()
            if state == "setup" and self.clicked and click and \
                    time.monotonic() - self.changed > 30:
                return False  # Install offered again: the install gave up
            if state == "setup" and "setup" not in self.seen and self.folder:
                self._shot("setup")
                if click:
                    self.run.send("install")
                    self.clicked = time.monotonic()
            elif state in ("running", "paused", "busy"):
                if self.clicked is None:
                    self.clicked = time.monotonic()
                extracted = self._extracted_share()
                if extracted == 0 and self.amount >= 0.3:
                    self._shot("downloading")
                elif extracted >= 0.3:
                    self._shot("extracting")
            elif state == "ready":
                self._shot("ready")
                return True
        return False

    def play(self, timeout=120):
        """Clicks Play; True once the product ended (its exit code in exit_code)."""
        self.run.send("play")
        return self.wait_exit(timeout)

    def wait_exit(self, timeout):
        deadline = time.monotonic() + timeout
        while self.exit_code is None and time.monotonic() < deadline:
            line = self.run.next_line(0.5)
            if line is None:
                break
            if line:
                self._handle(line)
        return self.exit_code is not None

    # ---- the result ----
    def check_tree(self):
        """(matching, missing, differing) over every file the package installs."""
        if not self.folder:
            return 0, len(self.manifest["installed"]), []
        wanted = [(f["path"], os.path.join(self.package, "tree", f["path"]))
                  for f in self.manifest["tree"]]
        main = os.path.join(self.package, self.manifest["sources"]["main"])
        wanted += [(p["name"], os.path.join(main, p["url"])) for p in self.manifest["parts"]]
        matching, missing, differing = 0, 0, []
        for rel, expected in wanted:
            got = os.path.join(self.folder, rel)
            if not os.path.isfile(got):
                missing += 1
            elif os.path.getsize(got) == os.path.getsize(expected) and \
                    filecmp.cmp(got, expected, shallow=False):
                matching += 1
            else:
                differing.append(rel)
        return matching, missing, differing

    def updater_started(self):
        return bool(self.folder) and os.path.exists(os.path.join(self.folder, "launch_record.txt"))


def event_counts(events):
    """The names in order of first arrival, each with its count: "DL_CheckT4 x13"."""
    counts = {}
    for name, _ in events:
        counts[name] = counts.get(name, 0) + 1
    return " ".join(n if c == 1 else "%s x%d" % (n, c) for n, c in counts.items())


def fetched_bytes(cdn):
    """(bytes, requests, by endpoint) from the CDN's access log."""
    entries = cdn.access_log()
    by = {}
    for e in entries:
        by[e["endpoint"]] = by.get(e["endpoint"], 0) + e["bytes"]
    return sum(e["bytes"] for e in entries), len(entries), by


def events_received(log_path):
    """[(name, signature ok)] of the event service's records, in arrival order."""
    out = []
    try:
        lines = open(log_path, encoding="utf-8").read().splitlines()
    except OSError:
        return out
    for line in lines:
        try:
            record = json.loads(line)
            body = json.loads(record.get("body") or "{}")
        except ValueError:
            continue
        if not isinstance(body, dict):
            continue
        name = str(body.get("EventID", "?"))
        values = body.get("EventValue")
        if isinstance(values, dict) and values.get("errortype"):
            name += "(%s)" % values["errortype"]
        out.append((name, bool(record.get("sign_ok"))))
    return out
