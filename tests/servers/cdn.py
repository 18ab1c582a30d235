#!/usr/bin/env python3
"""The test CDN: a package of package.py served by nginx on 127.0.0.1, as the installer's four
configured bases expect it, with the means to spoil, stop and slow each source.

  cdn.py serve PACKAGE --state DIR [--pki DIR] [--ports ENDPOINT=PORT,...] [--json FILE]
               [--env-file FILE] [--service NAME=COMMAND]... [-- COMMAND...]
  cdn.py ctl DIR OPERATION ARGS...      (operations below)

serve: DIR (emptied first) gets www/main and www/fallback (hard links to the package's
cdn/main and cdn/fallback, so a test may change them freely), one nginx per endpoint under
nginx/NAME, the shared access log access.log, cdn.json (the state below) and, without --pki,
a test CA made by make_test_pki.sh in pki/. With a COMMAND it runs the command with the
environment below and stops everything after it (the exit status is the command's); without
one it serves until SIGTERM or SIGINT (scripts/demo). --json and --env-file also write the
state as JSON and as shell lines (KEY=VALUE). Each --service (a command line; "{port}" is
replaced by a free port, "{state}" by DIR) starts beside the CDN with the same environment,
before the COMMAND (which waits until the service accepts on its port) and is stopped after
it: the place for the test event service; its port is exported as RV_<NAME>_PORT.

Endpoints (each its own nginx, free port on 127.0.0.1) and the bases built on them:
  main           HTTPS, www/main        domainurl     https://127.0.0.1:P/lumora/lumoragfg/
  main_http      HTTP,  www/main        domainurlhttp http://127.0.0.1:P/lumora/lumoragfg/
  fallback       HTTPS, www/fallback    sourceip      https://127.0.0.1:P/lumora/lumoragfg/
  fallback_http  HTTP,  www/fallback    sourceiphttp  http://127.0.0.1:P/lumora/lumoragfg/
HTTPS uses server.pem of the test CA (ca.pem: the bundle the installer must trust).

Environment (no blanks in values):
  RV_CDN_DOMAINURL RV_CDN_DOMAINURLHTTP RV_CDN_SOURCEIP RV_CDN_SOURCEIPHTTP   the four bases
  RV_CDN_MAIN_PORT RV_CDN_MAIN_HTTP_PORT RV_CDN_FALLBACK_PORT RV_CDN_FALLBACK_HTTP_PORT
  RV_CDN_MAIN_ROOT RV_CDN_FALLBACK_ROOT   the folders behind the bases (www/SOURCE/lumora/...)
  RV_CDN_ACCESS_LOG RV_CDN_CA RV_CDN_STATE RV_CDN_PACKAGE (its package.json: the manifest)
  RV_<NAME>_PORT per service

Access log lines: 'ENDPOINT STATUS BYTES "RANGE" "METHOD PATH PROTOCOL" PORT' (access_log()
parses them into dicts). ctl works from any process on a running CDN's state folder (SOURCE is
main or fallback, REL a path below the source's base such as 2301/lumora.7z):
  stop ENDPOINT...      the endpoint's nginx ends: its port refuses connections
  start ENDPOINT...     it serves again on the same port
  throttle ENDPOINT [RATE]  nginx's limit_rate per connection (e.g. 2m); no RATE: full speed
  fault ENDPOINT [OPTS] the endpoint passes every request to the fault server with its option
                        segments (e.g. "throttle=100000" or "delay=500/cut=5000"); no OPTS:
                        direct again. Faults of the connection itself (hangup, raw...) need
                        the fault server's own base: Cdn.fault_base(source, opts)
  swap SOURCE REL FILE  the file at REL is FILE's bytes from now on
  corrupt SOURCE REL    a copy with its middle byte flipped (same size, another hash)
  remove SOURCE REL     the file is gone (e.g. version.dat: no version on that source)
  relist SOURCE NAME FILE|truncated|flipped|samehash
                        the fetched file NAME (archive or part) becomes FILE (or the archive
                        damaged inside) AND the source's part list gets its size and hash: it
                        passes the installer's check and fails later (extraction). "samehash"
                        keeps the archive's size and hash (the list is unchanged): once the
                        archive is restored, a list fetched before takes the good one
  restore [SOURCE]      the package's files again, every endpoint direct, unthrottled, running
  env                   prints the environment
Every change replaces files (never writes through the hard links) and restarts only the
endpoint it names. Python: Cdn.serve(package, state, pki=None, ports=None) starts a CDN and
Cdn.attach(state) reaches a running one; both give the operations above as methods, plus
bases, ports, ca, root(source), path(source, rel), log_mark(), access_log(since, at_least),
describe(), env(), fault_base(source, opts), start_service(name, command) and close().
"""
import argparse
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import blockhash  # noqa: E402
from launch import (free_ports, fresh_dir, nginx_process_conf, parse_with_command, port_open,  # noqa: E402
                    wait_for_file)

BASE_PATH = "/lumora/lumoragfg/"
SOURCES = ("main", "fallback")
# endpoint: (source, TLS, configured key)
ENDPOINTS = {
    "main": ("main", True, "domainurl"),
    "main_http": ("main", False, "domainurlhttp"),
    "fallback": ("fallback", True, "sourceip"),
    "fallback_http": ("fallback", False, "sourceiphttp"),
}
LOG_LINE = re.compile(r'^(\S+) (\d+) (\d+) "([^"]*)" "(\S+) (\S+)[^"]*" (\d+)$')


def _nginx_conf(state, name, port, fault_port=None, fault_opts="", rate=None):
    source, tls, _ = ENDPOINTS[name]
    listen = "127.0.0.1:%d" % port
    extra = ""
    if tls:
        pki = os.path.join(state, "pki")
        listen += " ssl"
        extra = ("    ssl_certificate %s/server.pem;\n    ssl_certificate_key %s/server.key;\n"
                 % (pki, pki))
    if fault_port:
        upstream = "/".join(s for s in (fault_opts.strip("/"), source) if s)
        location = ("    location / {\n      proxy_pass http://127.0.0.1:%d/%s/;\n"
                    "      proxy_http_version 1.1;\n      proxy_buffering off;\n"
                    "      proxy_request_buffering off;\n      proxy_max_temp_file_size 0;\n"
                    "      proxy_read_timeout 600s;\n    }\n" % (fault_port, upstream))
    else:
        location = "    location / { }\n"
    if rate:
        extra += "    limit_rate %s;\n" % rate
    server = ("  server {\n    listen %s;\n    root %s/www/%s;\n%s%s  }\n"
              % (listen, state, source, extra, location))
    return nginx_process_conf(os.path.join(state, "nginx", name), name + " $status",
                              os.path.join(state, "access.log"), server)


def damaged_archive(data, how="truncated"):
    """A 7z archive spoiled inside: "truncated" (its end, with the headers, cut off: it cannot
    be opened), "flipped" (a byte of the packed data flipped: its content fails to decode or
    its checksum) or "samehash" (flipped, and four bytes after the flip chosen so that the
    archive keeps its size and block hash)."""
    if how == "truncated":
        return data[:max(64, len(data) * 3 // 4)]
    if how in ("flipped", "samehash"):
        spoiled = bytearray(data)
        at = 32 + (len(data) - 32) // 3  # after the 32-byte start header
        spoiled[at] ^= 0x55
        if how == "samehash":
            _restore_block_hash(data, spoiled, at)
        return bytes(spoiled)
    raise ValueError(how)


MASK = 0xFFFFFFFF


def _hash_step(h, w0, w1):
    """One group of four bytes (two words) of SuperFastHash's core loop."""
    h = (h + w0) & MASK
    h = ((h << 16) & MASK) ^ (((w1 << 11) ^ h) & MASK)
    return (h + (h >> 11)) & MASK


def _undo_add_shift(y, shift):
    """The h with h + (h >> shift) == y (mod 2**32): each round fixes shift more top bits."""
    h = y
    for _ in range(32 // shift + 1):
        h = (y - (h >> shift)) & MASK
    return h


def _restore_block_hash(data, spoiled, at):
    """Rewrites one group of four bytes after the changed byte at, in the same 64 KiB block, so
    that the block's running hash (and so the file's) is data's again. The block hash carries
    its value group by group and each group's step is a bijection of the value, so the value
    after the rewritten group must equal the original one there; a group's two words give 32
    bits of choice for it (about one solution per group: the next groups are tried in turn)."""
    block = blockhash.BLOCK
    start = at - at % block
    if start + block > len(data):
        raise ValueError("the changed byte is not in a whole block")
    words = lambda buf, i: (buf[i] | buf[i + 1] << 8, buf[i + 2] | buf[i + 3] << 8)
    h = len(data) & MASK
    for b in range(0, start, block):
        h = blockhash.superfasthash(data[b:b + block], h)
    original = [h]  # the value before each group of the block, and after the last
    for i in range(start, start + block, 4):
        original.append(_hash_step(original[-1], *words(data, i)))
    first = (at - start) // 4 + 1
    changed = original[first - 1]
    changed = _hash_step(changed, *words(spoiled, start + 4 * (first - 1)))
    for group in range(first, block // 4):
        target = _undo_add_shift(original[group + 1], 11)
        for w1 in range(65536):
            t = target ^ ((w1 << 11) & MASK)
            low = t & 0xFFFF
            x = (((t >> 16) ^ low) & 0xFFFF) << 16 | low  # x ^ (x << 16) == t
            w0 = (x - changed) & MASK
            if w0 < 65536:
                i = start + 4 * group
                spoiled[i:i + 4] = bytes((w0 & 0xFF, w0 >> 8, w1 & 0xFF, w1 >> 8))
                return
        changed = _hash_step(changed, *words(spoiled, start + 4 * group))
    raise ValueError("no group of the block restores its hash")


def _pid_of(path):
    try:
        with open(path) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def _end(pid, pid_file=None, port=None):
    """Ends one process we started, by its id, and waits until it is gone (or its port shut)."""
    if not pid:
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except OSError:
        return
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            if os.waitpid(pid, os.WNOHANG)[0] == pid:
                return
        except ChildProcessError:  # not our child: watch its pid file and port instead
            if (not pid_file or not os.path.exists(pid_file)) and \
                    (not port or not port_open(port)):
                return
        time.sleep(0.02)
    try:
        os.kill(pid, signal.SIGKILL)
    except OSError:
        pass


class Cdn:
    """The CDN of one state folder; serve() starts it, attach() reaches a running one."""

    def __init__(self, state, info):
        self.state = state
        self.info = info
        self._children = {}  # nginx processes this object started, reaped when stopped

    # ---- creation ----
    @classmethod
    def serve(cls, package, state, pki=None, ports=None):
        """Serves the package from the state folder (emptied first); pki: a folder of
        make_test_pki.sh (made in the state folder when None); ports: {endpoint: port} for
        endpoints that must listen on a given port (free ports for the others)."""
        package = os.path.abspath(package)
        state = os.path.abspath(state)
        if not os.path.exists(os.path.join(package, "package.json")):
            raise ValueError("not a package folder: " + package)
        fresh_dir(state)
        os.chmod(state, 0o755)
        if pki:
            shutil.copytree(pki, os.path.join(state, "pki"))
        else:
            subprocess.check_call(["sh", os.path.join(HERE, "make_test_pki.sh"),
                                   os.path.join(state, "pki")])
        info = {"package": package, "base_path": BASE_PATH, "ports": {}, "faults": {},
                "rates": {}, "services": {}, "fault_server": None}
        cdn = cls(state, info)
        for source in SOURCES:
            cdn.restore(source, restart=False)
        try:
            chosen = dict(ports or {})
            unknown = set(chosen) - set(ENDPOINTS)
            if unknown:
                raise ValueError("no such endpoint: %s" % ", ".join(sorted(unknown)))
            free = iter(free_ports(len(ENDPOINTS)))
            for name in ENDPOINTS:
                port = chosen.get(name) or next(free)
                cdn.info["ports"][name] = port
                cdn._save()
                cdn.start(name)
        except Exception:
            cdn.close()
            raise
        return cdn

    @classmethod
    def attach(cls, state):
        state = os.path.abspath(state)
        with open(os.path.join(state, "cdn.json")) as f:
            return cls(state, json.load(f))

    def _save(self):
        tmp = os.path.join(self.state, "cdn.json.tmp")
        with open(tmp, "w") as f:
            json.dump(self.info, f, indent=1)
        os.replace(tmp, os.path.join(self.state, "cdn.json"))

    def _reload(self):
        with open(os.path.join(self.state, "cdn.json")) as f:
            self.info = json.load(f)

    # ---- where things are ----
    @property
    def ports(self):
        return dict(self.info["ports"])

    def base(self, endpoint):
        scheme = "https" if ENDPOINTS[endpoint][1] else "http"
        return "%s://127.0.0.1:%d%s" % (scheme, self.info["ports"][endpoint], BASE_PATH)

    @property
    def bases(self):
        """The four configured bases: domainurl, domainurlhttp, sourceip, sourceiphttp."""
        return {key: self.base(name) for name, (_, _, key) in ENDPOINTS.items()}

    def root(self, source):
        """The folder served at the source's bases."""
        return os.path.join(self.state, "www", source) + BASE_PATH.rstrip("/")

    @property
    def ca(self):
        return os.path.join(self.state, "pki", "ca.pem")

    @property
    def access_log_path(self):
        return os.path.join(self.state, "access.log")

    def env(self):
        env = {"RV_CDN_" + key.upper(): url for key, url in self.bases.items()}
        for name, port in self.info["ports"].items():
            env["RV_CDN_%s_PORT" % name.upper()] = str(port)
        for source in SOURCES:
            env["RV_CDN_%s_ROOT" % source.upper()] = self.root(source)
        env.update(RV_CDN_ACCESS_LOG=self.access_log_path, RV_CDN_CA=self.ca,
                   RV_CDN_STATE=self.state, RV_CDN_PACKAGE=self.info["package"])
        for name, service in self.info["services"].items():
            env["RV_%s_PORT" % name.upper()] = str(service["port"])
        return env

    def describe(self):
        """The state as one JSON-ready dict (for scripts)."""
        return {"bases": self.bases, "ports": self.ports, "ca": self.ca,
                "roots": {s: self.root(s) for s in SOURCES}, "access_log": self.access_log_path,
                "state": self.state, "package": self.info["package"],
                "services": {n: s["port"] for n, s in self.info["services"].items()},
                "env": self.env()}

    # ---- endpoints ----
    def _prefix(self, name):
        return os.path.join(self.state, "nginx", name)

    def running(self, name):
        return port_open(self.info["ports"][name])

    def start(self, *names):
        """Starts the endpoints' nginx on their ports (again); returns once they accept."""
        for name in names:
            self._start(name)

    def _start(self, name):
        self._reload()
        if self.running(name):
            return
        prefix = self._prefix(name)
        os.makedirs(os.path.join(prefix, "tmp"), exist_ok=True)
        fault = self.info["faults"].get(name)
        fault_port = self.info["fault_server"]["port"] if fault is not None else None
        conf = os.path.join(prefix, "nginx.conf")
        with open(conf, "w") as f:
            f.write(_nginx_conf(self.state, name, self.info["ports"][name], fault_port,
                                fault or "", self.info["rates"].get(name)))
        log = open(os.path.join(prefix, "stderr.log"), "ab")
        proc = subprocess.Popen(["nginx", "-p", prefix, "-c", conf,
                                 "-e", os.path.join(prefix, "error.log")],
                                stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                start_new_session=True)
        log.close()
        self._children[name] = proc
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline and proc.poll() is None:
            if port_open(self.info["ports"][name]) and \
                    os.path.exists(os.path.join(prefix, "nginx.pid")):
                return
            time.sleep(0.02)
        _end(proc.pid)
        raise RuntimeError("nginx of %s did not start on port %d, see %s"
                           % (name, self.info["ports"][name], prefix))

    def stop(self, *names):
        """Ends the endpoints' nginx: their ports then refuse connections."""
        for name in names:
            self._stop(name)

    def _stop(self, name):
        pid_file = os.path.join(self._prefix(name), "nginx.pid")
        _end(_pid_of(pid_file), pid_file, self.info["ports"][name])
        proc = self._children.pop(name, None)
        if proc:
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass

    def fault(self, name, options=""):
        """Routes the endpoint through the fault server with the given option segments; None
        serves directly again. The endpoint is restarted (open connections end)."""
        self._reload()
        if options is None:
            self.info["faults"].pop(name, None)
        else:
            self.fault_server()
            self.info["faults"][name] = options
        self._save()
        self.stop(name)
        self.start(name)

    def throttle(self, name, rate):
        """Serves the endpoint at rate bytes a second a connection (nginx's limit_rate: a number,
        or with k or m); None lifts it. The endpoint is restarted (open connections end)."""
        self._reload()
        if rate is None:
            self.info["rates"].pop(name, None)
        else:
            self.info["rates"][name] = str(rate)
        self._save()
        self.stop(name)
        self.start(name)

    def fault_server(self):
        """The fault server over www/ (TLS with the test CA on its ports, plain HTTP too), started
        once; returns its port. fault_base() builds URLs on it."""
        self._reload()
        if self.info["fault_server"]:
            return self.info["fault_server"]["port"]
        folder = os.path.join(self.state, "fault")
        os.makedirs(folder, exist_ok=True)
        port_file = os.path.join(folder, "ports")
        pki = os.path.join(self.state, "pki")
        proc = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "fault_server.py"),
             "--serve-dir", os.path.join(self.state, "www"), "--record-dir",
             os.path.join(folder, "record"), "--port-file", port_file, "--listeners", "1",
             "--tls-cert", os.path.join(pki, "server.pem"),
             "--tls-key", os.path.join(pki, "server.key")],
            stdin=subprocess.DEVNULL, start_new_session=True)
        if not wait_for_file(port_file, proc):
            _end(proc.pid)
            raise RuntimeError("the fault server did not start")
        port = int(open(port_file).read().split()[0])
        self.info["fault_server"] = {"pid": proc.pid, "port": port}
        self._save()
        return port

    def fault_base(self, source, options="", tls=True):
        """A base URL on the fault server itself for the source's files (connection-level faults
        such as hangup reach the client only this way)."""
        port = self.fault_server()
        path = "/".join(s for s in (options.strip("/"), source) if s)
        return "%s://127.0.0.1:%d/%s%s" % ("https" if tls else "http", port, path, BASE_PATH)

    # ---- content ----
    def path(self, source, rel):
        rel = rel.lstrip("/")
        full = os.path.normpath(os.path.join(self.root(source), rel))
        if not full.startswith(self.root(source) + os.sep):
            raise ValueError("outside the source: " + rel)
        return full

    def swap(self, source, rel, data):
        """Serves data (bytes) at rel below the source's base from now on; the package's file
        (a hard link) is replaced, never written through."""
        full = self.path(source, rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        tmp = full + ".swap"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, full)

    def corrupt(self, source, rel, offset=None):
        """Flips one byte (the middle one by default): same size, another hash."""
        full = self.path(source, rel)
        with open(full, "rb") as f:
            data = bytearray(f.read())
        if not data:
            raise ValueError("an empty file cannot be corrupted: " + rel)
        at = len(data) // 2 if offset is None else offset
        data[at] ^= 0xFF
        self.swap(source, rel, bytes(data))

    def remove(self, source, rel):
        try:
            os.remove(self.path(source, rel))
        except FileNotFoundError:
            pass

    def restore(self, source=None, restart=True):
        """The package's files again on the source (both when None); with restart, also every
        endpoint of it direct and running."""
        for s in ([source] if source else SOURCES):
            www = os.path.join(self.state, "www", s)
            shutil.rmtree(www, ignore_errors=True)
            src = os.path.join(self.info["package"], "cdn", s)
            for root, _, names in os.walk(src):
                for n in names:
                    path = os.path.join(root, n)
                    dst = os.path.join(www, os.path.relpath(path, src))
                    os.makedirs(os.path.dirname(dst), exist_ok=True)
                    try:
                        os.link(path, dst)
                    except OSError:
                        shutil.copyfile(path, dst)
            if restart:
                for name, (es, _, _) in ENDPOINTS.items():
                    if es == s:
                        self._reload()
                        if name in self.info["faults"] or name in self.info["rates"]:
                            self.info["faults"].pop(name, None)
                            self.info["rates"].pop(name, None)
                            self._save()
                            self.stop(name)
                        self.start(name)

    def relist(self, source, name, data):
        """Serves data as the fetched file name (the archive or a part) of the source and lists
        its size and block hash in that source's part list, as a producer would: a file that
        passes the installer's check whatever is inside (e.g. damaged_archive())."""
        manifest = self._manifest()
        entry = ([manifest["archive"]] if name == manifest["archive"]["url"].split("/")[-1]
                 else [p for p in manifest["parts"] if p["name"] == name])
        if not entry:
            raise ValueError("not a fetched file of the package: " + name)
        self.swap(source, entry[0]["url"], data)
        list_path = self.path(source, manifest["part_list"]["url"])
        with open(list_path, "rb") as f:
            listing = f.read()
        field = rb"\[[^\]]*\]"
        line = re.compile(rb"^(" + re.escape(name.encode()) + field + rb")" + field + field,
                          re.M)
        new, count = line.subn(lambda m: m.group(1) + b"[%d][%08X]"
                               % (len(data), blockhash.bytes_hash(data)), listing, count=1)
        if count != 1:
            raise ValueError("the part list has no entry " + name)
        self.swap(source, manifest["part_list"]["url"], new)

    def _manifest(self):
        with open(os.path.join(self.info["package"], "package.json"), encoding="utf-8") as f:
            return json.load(f)

    # ---- the access log ----
    def log_mark(self):
        """A position in the access log; access_log(since=mark) reads what came after."""
        try:
            return os.path.getsize(self.access_log_path)
        except OSError:
            return 0

    def access_log(self, since=0, at_least=0, timeout=10):
        """[{endpoint, status, bytes, range, method, path, port}] in the order served. nginx
        writes a line after its answer has gone out, so a client may finish first: with
        at_least, waits up to timeout seconds for that many entries."""
        deadline = time.monotonic() + timeout
        while True:
            entries = self._read_log(since)
            if len(entries) >= at_least or time.monotonic() > deadline:
                return entries
            time.sleep(0.05)

    def _read_log(self, since):
        try:
            with open(self.access_log_path, "rb") as f:
                f.seek(since)
                text = f.read().decode("utf-8", "replace")
        except OSError:
            return []
        out = []
        for line in text.splitlines():
            m = LOG_LINE.match(line)
            if m:
                out.append({"endpoint": m.group(1), "status": int(m.group(2)),
                            "bytes": int(m.group(3)),
                            "range": "" if m.group(4) == "-" else m.group(4),
                            "method": m.group(5), "path": m.group(6), "port": int(m.group(7))})
        return out

    # ---- services beside the CDN ----
    def start_service(self, name, command):
        """Starts a command (a list, or a shell-like string) with the CDN's environment;
        "{port}" in it becomes a free port, exported as RV_<NAME>_PORT; returns the port, once
        the service accepts connections there when it was given it."""
        self._reload()
        port = free_ports(1)[0]
        self.info["services"][name] = {"port": port, "pid": None}
        self._save()
        args = shlex.split(command) if isinstance(command, str) else list(command)
        args = [a.replace("{port}", str(port)).replace("{state}", self.state) for a in args]
        log = open(os.path.join(self.state, "service-%s.log" % name), "ab")
        proc = subprocess.Popen(args, env=dict(os.environ, **self.env()),
                                stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                start_new_session=True)
        log.close()
        self.info["services"][name]["pid"] = proc.pid
        self._save()
        if any("{port}" in a for a in (shlex.split(command) if isinstance(command, str)
                                       else command)):
            # A service given its port is ready once it accepts there.
            deadline = time.monotonic() + 30
            while not port_open(port):
                if proc.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("the service %s did not start, see %s" % (name, log.name))
                time.sleep(0.05)
        return port

    def close(self):
        """Stops every process of this CDN, by the ids it recorded."""
        self._reload()
        for service in self.info["services"].values():
            _end(service.get("pid"))
        for name in ENDPOINTS:
            if name in self.info["ports"]:
                self.stop(name)
        if self.info["fault_server"]:
            _end(self.info["fault_server"]["pid"])
            self.info["fault_server"] = None
            self._save()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _write_outputs(cdn, json_path, env_path):
    if json_path:
        with open(json_path, "w") as f:
            json.dump(cdn.describe(), f, indent=1)
    if env_path:
        with open(env_path, "w") as f:
            for key, value in sorted(cdn.env().items()):
                f.write("%s=%s\n" % (key, shlex.quote(value)))


def cmd_serve(a, command):
    ports = dict((n, int(p)) for n, _, p in
                 (item.partition("=") for item in a.ports.split(",") if item))
    cdn = Cdn.serve(a.package, a.state, a.pki, ports)
    stopping = []

    def on_signal(signum, frame):
        stopping.append(signum)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    try:
        for spec in a.service:
            name, _, line = spec.partition("=")
            cdn.start_service(name, line)
        _write_outputs(cdn, a.json, a.env_file)
        if command:
            proc = subprocess.Popen(command, env=dict(os.environ, **cdn.env()))
            while proc.poll() is None:
                if stopping:
                    _end(proc.pid)
                    break
                time.sleep(0.05)
            return proc.wait()
        for key, value in sorted(cdn.env().items()):
            print("%s=%s" % (key, value), flush=True)
        while not stopping:
            time.sleep(0.2)
        return 0
    finally:
        cdn.close()


def cmd_ctl(a):
    cdn = Cdn.attach(a.state)
    op, args = a.op, a.args
    if op in ("stop", "start"):
        for name in args:
            getattr(cdn, op)(name)
    elif op == "fault":
        cdn.fault(args[0], args[1] if len(args) > 1 else None)
    elif op == "swap":
        with open(args[2], "rb") as f:
            cdn.swap(args[0], args[1], f.read())
    elif op == "throttle":
        cdn.throttle(args[0], args[1] if len(args) > 1 else None)
    elif op == "relist":
        if args[2] in ("truncated", "flipped", "samehash"):
            archive = cdn.path(args[0], cdn._manifest()["archive"]["url"])
            with open(archive, "rb") as f:
                data = damaged_archive(f.read(), args[2])
        else:
            with open(args[2], "rb") as f:
                data = f.read()
        cdn.relist(args[0], args[1], data)
    elif op == "corrupt":
        cdn.corrupt(args[0], args[1])
    elif op == "remove":
        cdn.remove(args[0], args[1])
    elif op == "restore":
        cdn.restore(args[0] if args else None)
    elif op == "env":
        for key, value in sorted(cdn.env().items()):
            print("%s=%s" % (key, value))
    else:
        raise SystemExit("unknown operation: " + op)
    return 0


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = p.add_subparsers(dest="mode", required=True)
    s = sub.add_parser("serve")
    s.add_argument("package")
    s.add_argument("--state", required=True)
    s.add_argument("--pki")
    s.add_argument("--json")
    s.add_argument("--env-file")
    s.add_argument("--service", action="append", default=[], metavar="NAME=COMMAND")
    s.add_argument("--ports", default="", metavar="ENDPOINT=PORT,...",
                   help="fixed ports for some endpoints (free ports for the others)")
    c = sub.add_parser("ctl")
    c.add_argument("state")
    c.add_argument("op")
    c.add_argument("args", nargs="*")
    a, command = parse_with_command(p, command_required=False)
    return cmd_serve(a, command) if a.mode == "serve" else cmd_ctl(a)


if __name__ == "__main__":
    sys.exit(main())
