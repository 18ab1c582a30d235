"""One install followed from outside, for scripts/demo and bench.install: the driver's lines turned
into phases, Install and Play clicked when no person does, a screenshot per phase, and the
verdicts (the installed tree against the package, the bytes fetched, the events received).
"""
import filecmp
import json
import os
import re
import time

from demo_run import say

PHASES = ("setup", "downloading", "extracting", "ready")
# Seconds between seeing a phase and photographing it: the translucent window repaints on its
# own timer, a little after its controls change.
SETTLE = {"setup": 1.0, "downloading": 0.6, "extracting": 0.6, "ready": 1.5}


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

    def updater_started(self, timeout=20):
        """The updater stand-in left its record: it runs on after the installer has ended, so
        the record may come a little later."""
        if not self.folder:
            return False
        record = os.path.join(self.folder, "launch_record.txt")
        deadline = time.monotonic() + timeout
        while not os.path.exists(record) and time.monotonic() < deadline:
            time.sleep(0.1)
        return os.path.exists(record)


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


def event_records(log_path):
    """[(record, body)] of the event service's log whose body is a JSON object, in arrival
    order."""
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
        if isinstance(body, dict):
            out.append((record, body))
    return out


def events_received(log_path):
    """[(name, signature ok)] of the event service's records, in arrival order."""
    out = []
    for record, body in event_records(log_path):
        name = str(body.get("EventID", "?"))
        values = body.get("EventValue")
        if isinstance(values, dict) and values.get("errortype"):
            name += "(%s)" % values["errortype"]
        out.append((name, bool(record.get("sign_ok"))))
    return out
