"""What bench.install measures beside the whole install: when each request of the CDN ended (the
access log read as it grows), how much CPU the Windows processes, their wineserver and nginx
used and how many connections and threads were open (sampled from /proc), and the install's
phases cut from those records, the event service's reports and the driver's state lines.

The phase cutting (phases()) is a pure function of those records, so test_bench_phases.py
checks it without Wine.
"""
import os
import re
import threading
import time

import demo_install
from cdn import LOG_LINE  # tests/servers, on the path through demo_run

TICK = os.sysconf("SC_CLK_TCK")


class LogTail:
    """Reads the CDN's access log from a position on, as nginx appends to it, and stamps each
    line with the monotonic time it was seen (nginx writes a line when its answer has gone out:
    the stamp is the request's end, within the polling period)."""

    PERIOD = 0.02

    def __init__(self, path, since):
        self.path, self.at = path, since
        self.entries = []  # {"t", endpoint, status, bytes, method, path}
        self._rest = b""
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _poll(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.at)
                data = f.read()
        except OSError:
            return
        self.at += len(data)
        now = time.monotonic()
        lines = (self._rest + data).split(b"\n")
        self._rest = lines.pop()
        for raw in lines:
            m = LOG_LINE.match(raw.decode("utf-8", "replace"))
            if m:
                self.entries.append({"t": now, "endpoint": m.group(1), "status": int(m.group(2)),
                                     "bytes": int(m.group(3)), "method": m.group(5),
                                     "path": m.group(6)})

    def _run(self):
        while not self._stop.wait(self.PERIOD):
            self._poll()

    def stop(self):
        self._stop.set()
        self._thread.join()
        self._poll()
        return self.entries


def _environ_prefix(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            for item in f.read().split(b"\0"):
                if item.startswith(b"WINEPREFIX="):
                    return item[len(b"WINEPREFIX="):].decode("utf-8", "replace").rstrip("/")
    except OSError:
        pass
    return None


def _stat(pid):
    """(comm, CPU ticks, threads) of a process, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except OSError:
        return None
    comm = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    # fields[0] is the state (field 3 of stat): utime, stime and num_threads are 14, 15, 20.
    return comm, int(fields[11]) + int(fields[12]), int(fields[17])


def _parent(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
        return int(text[text.rindex(")") + 2:].split()[1])
    except (OSError, ValueError, IndexError):
        return 0


def _cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("utf-8", "replace")
    except OSError:
        return ""


def connections_to(port):
    """Established TCP connections whose local end is 127.0.0.1:port (the server's ends)."""
    count = 0
    try:
        with open("/proc/net/tcp") as f:
            next(f)
            for line in f:
                parts = line.split()
                local, state = parts[1], parts[3]
                if state == "01" and int(local.split(":")[1], 16) == port:
                    count += 1
    except OSError:
        pass
    return count


class CpuSampler:
    """Samples, every PERIOD seconds, the CPU time of three groups of processes: the Windows
    processes of one Wine prefix ("windows"), that prefix's wineserver ("wineserver") and the
    nginx processes serving from one folder ("nginx"); the threads of the one Windows process
    whose command line holds `thread_name`; and the connections open to one port."""

    PERIOD = 0.2

    def __init__(self, prefix, nginx_state, port, thread_name):
        self.prefix, self.nginx_state, self.port = prefix.rstrip("/"), nginx_state, port
        self.thread_name = thread_name.lower()
        self.samples = []  # (t, {group: ticks}, threads, connections)
        self._groups = {}  # pid -> group (None: not ours)
        self._last = {}  # pid -> last ticks seen (a process that ended keeps its last count)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _group(self, pid, comm):
        if pid not in self._groups:
            group = None
            if comm == "nginx":
                # A worker's command line names nothing: its master's names the CDN's folder.
                if self.nginx_state in _cmdline(pid) + _cmdline(_parent(pid)):
                    group = "nginx"
            elif _environ_prefix(pid) == self.prefix:
                group = "wineserver" if comm.startswith("wineserver") else "windows"
            self._groups[pid] = group
        return self._groups[pid]

    def _sample(self):
        threads = 0
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            pid = int(name)
            stat = _stat(pid)
            if not stat:
                continue
            group = self._group(pid, stat[0])
            if not group:
                continue
            self._last[pid] = (group, stat[1])
            if group == "windows" and self.thread_name in _cmdline(pid).lower():
                threads = max(threads, stat[2])
        ticks = {"windows": 0, "wineserver": 0, "nginx": 0}
        for group, count in self._last.values():
            ticks[group] += count
        self.samples.append((time.monotonic(), ticks, threads, connections_to(self.port)))

    def _run(self):
        while not self._stop.wait(self.PERIOD):
            self._sample()

    def stop(self):
        self._stop.set()
        self._thread.join()
        self._sample()
        return self.samples


def use_between(samples, start, end):
    """{group: cores busy on average}, the most threads and connections seen, between two
    times; None when fewer than two samples fall there."""
    inside = [s for s in samples if start <= s[0] <= end]
    if len(inside) < 2:
        return None
    first, last = inside[0], inside[-1]
    span = last[0] - first[0]
    if span <= 0:
        return None
    cores = {g: (last[1][g] - first[1][g]) / TICK / span for g in last[1]}
    return {"cores": cores, "threads": max(s[2] for s in inside),
            "connections": max(s[3] for s in inside)}


def events_stamped(log_path, offset):
    """[(monotonic time, EventID, EventValue)] of the event service's records; offset is
    time.time() - time.monotonic() of this machine."""
    return [(record["time"] - offset, str(body.get("EventID", "?")), body.get("EventValue") or {})
            for record, body in demo_install.event_records(log_path) if "time" in record]


def driver_states(log_path):
    """[(monotonic time, state name)] of the driver's state lines (driver.log of demo_run)."""
    try:
        lines = open(log_path, encoding="utf-8").read().splitlines()
    except OSError:
        return []
    found = [re.match(r"^\s*([\d.]+) state (\w+)", line) for line in lines]
    return [(float(m.group(1)), m.group(2)) for m in found if m]


def _name(entry):
    return entry["path"].rsplit("/", 1)[-1]


def phases(start, entries, events, states, archive_name, part_names):
    """The install's phases as [(label, start, end, bytes or 0)], in the order they begin, cut
    from the access log entries (stamped at their end), the events and the driver's states.
    start: when Install was clicked. A phase whose records are missing is left out."""
    parts = set(part_names)
    out = []

    def add(label, a, b, count=0):
        if a is not None and b is not None and b >= a:
            out.append((label, a, b, count))

    after = [e for e in entries if e["t"] >= start]
    version = [e for e in after if _name(e) == "version.dat"]
    plist = [e for e in after if _name(e) == "checkdownloadlist.dat"]
    pre_end = max((e["t"] for e in version + plist), default=None)
    add("version and part list", start, pre_end)

    archive = [e for e in after if _name(e) == archive_name]
    heads = [e for e in archive if e["method"] == "HEAD"]
    gets = [e for e in archive if e["method"] == "GET" and e["bytes"] > 0]
    probes_end = heads[-1]["t"] if heads else None
    add("archive: size probes", pre_end, probes_end)
    get_end = gets[-1]["t"] if gets else None
    add("archive: transfer", probes_end, get_end, sum(e["bytes"] for e in gets))

    checked = [t for t, name, _ in events if name == "DL_CheckT1" and t >= start]
    archive_checked = checked[-1] if checked else None
    add("archive: verification (hash, its report)", get_end, archive_checked)

    # Each part is probed twice: once while the engine lists the URLs (one after another on the
    # caller's thread), once more by its own transfer thread.
    part_entries = [e for e in after if _name(e) in parts]
    seen, listing, rest = set(), [], []
    for e in part_entries:
        if e["method"] == "HEAD" and _name(e) not in seen:
            seen.add(_name(e))
            listing.append(e)
        else:
            rest.append(e)
    list_end = listing[-1]["t"] if listing else None
    add("parts: listing's size probes (%d)" % len(listing), archive_checked, list_end)
    part_gets = [e for e in rest if e["method"] == "GET" and e["bytes"] > 0]
    parts_end = max((e["t"] for e in part_gets), default=None)
    add("parts: transfers (one GET each, at once)", list_end, parts_end,
        sum(e["bytes"] for e in part_gets))
    part_checks = [t for t, name, _ in events if name in ("DL_CheckT4", "DL_CheckT5")
                   and parts_end is not None and t >= parts_end - 1]
    parts_checked = max(part_checks, default=None)
    add("parts: verification (hashes, their reports)", parts_end, parts_checked)

    unpacked = [t for t, name, values in events if name == "DL_Decompress"
                and str(values.get("Lumoraextracted", "")).startswith("100")]
    extract_end = unpacked[-1] if unpacked else None
    add("extraction (beside the parts)", archive_checked, extract_end)

    ready = [t for t, name in states if name == "ready" and t >= start]
    ready_at = ready[0] if ready else None
    last_work = max([t for t in (parts_checked, extract_end) if t is not None], default=None)
    add("finish steps up to ready to play", last_work, ready_at)
    out.sort(key=lambda p: p[1])
    return out
