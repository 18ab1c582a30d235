"""One run of the test product against the local CDN, for scripts/demo and bench.install: a Wine
prefix and (without a person's display) an Xvfb of the run's own, and the product started
through demo_driver.exe with its configuration pointing at the CDN and the event service
(demo_install.py follows it).

Everything the run starts it stops again by process id (Run.close), its own wineserver included.
"""
import os
import queue
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "servers"))
from cdn import Cdn  # noqa: E402
import package as packager  # noqa: E402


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
