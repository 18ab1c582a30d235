#!/usr/bin/env python3
"""A small threaded HTTP server that serves files or misbehaves on purpose, for client tests.

It listens on 127.0.0.1 only, on free ports (--listeners N of them), writes the ports to
--port-file (one line, separated by blanks) and records the raw bytes of every request it
receives in --record-dir: NNNNN.req per request plus an index line "NNNNN<TAB>port<TAB>path".
With --tls-cert/--tls-key every accepted connection that starts a TLS handshake is wrapped in
TLS; plain HTTP on the same ports is still answered. With --blackhole it also
opens a port whose connections are never answered (second line of the port file).

What a request gets is chosen by option segments at the start of its path, before the name of
a file under --serve-dir:  /opt=value/flag/.../name
  redirect=N     301 to the same path with redirect=N-1 (dropped at 0), N times in a row
  rcode=C        the redirect's status instead of 301 (e.g. 302)
  plainredirect  one 301 to the same path on this port with the scheme http (a downgrade that
                 a client following it would be served)
  hop=K          one 301 to listener K (0-based) with the rest of the path
  status=C       answer status C with a short body
  clen=V         Content-Length V instead of the real one; 'none' sends no Content-Length
  lowerclen      spell the length header "content-length: "
  headclen=V     Content-Length V in the answer to HEAD only (GET tells the real length)
  norange        ignore Range: answer 200 with the whole file
  badrange       answer a Range request with 206 and the bytes from one further on
  throttle=B     send the body at B bytes per second
  cut=N          send N body bytes, then close the connection
  reset=N        send N body bytes, then reset the connection
  stall=N        send N body bytes, then send nothing more (until --stall-max seconds pass)
  die=N          answer a range request with N body bytes, then close the connection and stop
                 listening on that port for good (later connections are refused): a mirror that
                 dies mid-range (requests without Range are served as usual)
  silent         read the request and never answer (until --stall-max seconds pass)
  hangup         close the connection without answering
  splithead      send the head in two pieces 200 ms apart
  bighead=N      add a header line of N bytes to the head
  delay=MS       wait MS milliseconds before answering
  endless        after the body, send the file's bytes again and again until the client closes
                 (or --stall-max seconds pass); use with clen=none
  raw            send the file itself as the whole answer, then close
Without options the file is served with byte ranges (206, 416 past the end) and HEAD.
Stop it with SIGTERM.
"""
import argparse
import os
import re
import signal
import socket
import ssl
import struct
import sys
import threading
import time

CHUNK = 64 * 1024


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.seq = 0
        if folder:
            os.makedirs(folder, exist_ok=True)

    def record(self, port, path, raw):
        if not self.folder:
            return
        with self.lock:
            self.seq += 1
            name = os.path.join(self.folder, "%05d.req" % self.seq)
            with open(name, "wb") as f:
                f.write(raw)
            with open(os.path.join(self.folder, "index"), "a") as f:
                f.write("%05d\t%d\t%s\n" % (self.seq, port, path))


def parse_path(path):
    """Splits '/opt=v/flag/name' into ({opt: v, flag: ''}, 'name', [option segments])."""
    options = {}
    segments = [s for s in path.split("?", 1)[0].split("/") if s != ""]
    kept = []
    known = {"redirect", "rcode", "plainredirect", "hop", "status", "clen", "lowerclen",
             "headclen", "norange", "badrange", "throttle", "cut", "reset", "stall", "die",
             "silent", "hangup", "splithead", "bighead", "delay", "raw", "endless"}
    while segments:
        key, _, value = segments[0].partition("=")
        if key not in known:
            break
        options[key] = value
        kept.append(segments.pop(0))
    return options, "/".join(segments), kept


class Server:
    def __init__(self, args):
        self.args = args
        self.recorder = Recorder(args.record_dir)
        self.listeners = []
        self.ports = []
        self.tls = None
        if args.tls_cert:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls.load_cert_chain(args.tls_cert, args.tls_key)
        for _ in range(args.listeners):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind(("127.0.0.1", 0))
            s.listen(128)
            self.listeners.append(s)
            self.ports.append(s.getsockname()[1])
        self.stopping = threading.Event()
        self.blackhole = None
        self.blackhole_fillers = []
        if args.blackhole:
            self.make_blackhole()

    def make_blackhole(self):
        """A port whose accept queue is full and never served: new connections get no answer."""
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        s.listen(0)
        self.blackhole = s
        for _ in range(3):
            c = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            c.setblocking(False)
            try:
                c.connect(s.getsockname())
            except BlockingIOError:
                pass
            self.blackhole_fillers.append(c)
        time.sleep(0.2)

    def serve(self):
        for s in self.listeners:
            threading.Thread(target=self.accept_loop, args=(s,), daemon=True).start()
        if self.args.port_file:
            tmp = self.args.port_file + ".tmp"
            with open(tmp, "w") as f:
                f.write(" ".join(str(p) for p in self.ports) + "\n")
                if self.blackhole:
                    f.write("%d\n" % self.blackhole.getsockname()[1])
            os.replace(tmp, self.args.port_file)
        self.stopping.wait()

    def accept_loop(self, listener):
        port = listener.getsockname()[1]
        while not self.stopping.is_set():
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=self.handle, args=(conn, port), daemon=True).start()

    def stop_listening(self, port):
        listener = self.listeners[self.ports.index(port)]
        try:
            listener.shutdown(socket.SHUT_RDWR)  # wakes its accept loop; connections are refused
        except OSError:
            pass
        listener.close()

    # ---- one connection ----
    def handle(self, conn, port):
        try:
            conn.settimeout(self.args.stall_max)
            # A connection that opens with a TLS handshake gets TLS; a plain request on the same
            # port is answered in plain HTTP (where plainredirect points a client).
            if self.tls and conn.recv(1, socket.MSG_PEEK) == b"\x16":
                conn = self.tls.wrap_socket(conn, server_side=True)
            pending = b""
            while True:
                raw, pending = self.read_request(conn, pending)
                if raw is None:
                    return
                if not self.answer(conn, port, raw):
                    return
        except (OSError, ssl.SSLError, ValueError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def read_request(self, conn, pending):
        data = pending
        while b"\r\n\r\n" not in data:
            piece = conn.recv(CHUNK)
            if not piece:
                return None, b""
            data += piece
        head_end = data.index(b"\r\n\r\n") + 4
        m = re.search(rb"\r\nContent-Length: *(\d+)", data[:head_end], re.I)
        need = head_end + (int(m.group(1)) if m else 0)
        while len(data) < need:
            piece = conn.recv(CHUNK)
            if not piece:
                break
            data += piece
        # Bytes sent right behind the request in the same burst belong to it (the short GET
        # ends with one more CR LF): take what arrives within a moment.
        if not self.tls:
            conn.settimeout(0.05)
            try:
                while True:
                    piece = conn.recv(CHUNK)
                    if not piece:
                        break
                    data += piece
            except (socket.timeout, BlockingIOError):
                pass
            conn.settimeout(self.args.stall_max)
        return data, b""

    def answer(self, conn, port, raw):
        line = raw.split(b"\r\n", 1)[0].decode("latin-1")
        parts = line.split(" ")
        method = parts[0] if parts else ""
        path = parts[1] if len(parts) > 1 else "/"
        self.recorder.record(port, path, raw)
        options, name, kept = parse_path(path)
        headers = self.parse_headers(raw)

        if "delay" in options:
            time.sleep(int(options["delay"]) / 1000.0)
        if "hangup" in options:
            return False
        if "silent" in options:
            self.stopping.wait(self.args.stall_max)
            return False
        if "raw" in options:
            with open(self.file_path(name), "rb") as f:
                conn.sendall(f.read())
            return False
        if "hop" in options:
            rest = [k for k in kept if not k.startswith("hop=")]
            target = self.ports[int(options["hop"])]
            return self.redirect(conn, options, target, rest, name)
        if "plainredirect" in options:
            rest = [k for k in kept if k != "plainredirect"]
            return self.redirect(conn, options, port, rest, name, scheme="http")
        if "redirect" in options and int(options["redirect"]) > 0:
            left = int(options["redirect"]) - 1
            rest = [k if not k.startswith("redirect=") else "redirect=%d" % left for k in kept]
            rest = [k for k in rest if k != "redirect=0"]
            return self.redirect(conn, options, port, rest, name)
        if "status" in options:
            code = int(options["status"])
            body = ("error %d\n" % code).encode()
            self.send_head(conn, options, code, [], len(body))
            conn.sendall(body)
            return True

        file_path = self.file_path(name)
        if not os.path.isfile(file_path):
            body = b"not found\n"
            self.send_head(conn, options, 404, [], len(body))
            conn.sendall(body)
            return True
        size = os.path.getsize(file_path)
        start, end, code = 0, size - 1, 200
        extra = []
        rng = headers.get("range")
        if rng and "norange" not in options:
            m = re.match(r"bytes=(\d*)-(\d*)$", rng.strip())
            if m and m.group(1) != "":
                start = int(m.group(1))
                end = int(m.group(2)) if m.group(2) else size - 1
                end = min(end, size - 1)
                if start >= size or start > end:
                    extra.append("Content-Range: bytes */%d" % size)
                    self.send_head(conn, options, 416, extra, 0)
                    return True
                code = 206
                if "badrange" in options and start < end:
                    start += 1  # other bytes than asked for, as Content-Range says
                extra.append("Content-Range: bytes %d-%d/%d" % (start, end, size))
        length = end - start + 1 if size else 0
        if method == "HEAD" and "headclen" in options:
            options = dict(options, clen=options["headclen"])
        self.send_head(conn, options, code, extra, length)
        if method == "HEAD":
            return True
        if "die" in options and code != 206:
            options = dict((k, v) for k, v in options.items() if k != "die")
        return self.send_body(conn, options, file_path, start, length, port)

    def file_path(self, name):
        root = os.path.realpath(self.args.serve_dir)
        full = os.path.realpath(os.path.join(root, name))
        if not full.startswith(root + os.sep):
            return os.path.join(root, ".missing")
        return full

    @staticmethod
    def parse_headers(raw):
        head = raw.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")[1:]
        result = {}
        for h in head:
            k, _, v = h.partition(":")
            result[k.strip().lower()] = v.strip()
        return result

    def redirect(self, conn, options, target_port, segments, name, scheme=None):
        scheme = scheme or ("https" if self.tls else "http")
        path = "/".join(segments + [name])
        location = "%s://127.0.0.1:%d/%s" % (scheme, target_port, path)
        code = int(options.get("rcode", "301"))
        body = b"moved\n"
        self.send_head(conn, options, code, ["Location: " + location], len(body))
        conn.sendall(body)
        return True

    def send_head(self, conn, options, code, extra, length):
        reasons = {200: "OK", 206: "Partial Content", 301: "Moved Permanently", 302: "Found",
                   404: "Not Found", 416: "Range Not Satisfiable", 500: "Internal Server Error"}
        lines = ["HTTP/1.1 %d %s" % (code, reasons.get(code, "Status")), "Server: fault"]
        clen = options.get("clen")
        name = "content-length" if "lowerclen" in options else "Content-Length"
        if clen is None:
            lines.append("%s: %d" % (name, length))
        elif clen != "none":
            lines.append("%s: %s" % (name, clen))
        lines.append("Accept-Ranges: bytes")
        if "bighead" in options:
            lines.append("X-Pad: " + "a" * int(options["bighead"]))
        lines += extra
        head = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")
        if "splithead" in options:
            conn.sendall(head[:20])
            time.sleep(0.2)
            conn.sendall(head[20:])
        else:
            conn.sendall(head)

    def send_body(self, conn, options, file_path, start, length, port):
        limit = length
        for key in ("cut", "reset", "stall", "die"):
            if key in options:
                limit = min(length, int(options[key]))
        rate = int(options["throttle"]) if "throttle" in options else 0
        sent = 0
        began = time.monotonic()
        with open(file_path, "rb") as f:
            f.seek(start)
            while sent < limit:
                piece = f.read(min(CHUNK, limit - sent, max(rate // 20, 1) if rate else CHUNK))
                if not piece:
                    break
                conn.sendall(piece)
                sent += len(piece)
                if rate:
                    ahead = began + sent / rate - time.monotonic()
                    if ahead > 0:
                        time.sleep(ahead)
        if "endless" in options:
            self.send_endless(conn, file_path)
            return False
        if "reset" in options:
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            return False
        if "stall" in options:
            self.stopping.wait(self.args.stall_max)
            return False
        if "die" in options:
            self.stop_listening(port)
            return False
        # A length of our own choosing leaves the client nothing to read the end by: close.
        if "cut" in options or "clen" in options:
            return False
        return True

    def send_endless(self, conn, file_path):
        with open(file_path, "rb") as f:
            data = f.read() or b"x"
        deadline = time.monotonic() + self.args.stall_max
        try:
            while time.monotonic() < deadline and not self.stopping.is_set():
                conn.sendall(data)
        except OSError:
            pass  # the client gave up


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--serve-dir", required=True)
    p.add_argument("--record-dir")
    p.add_argument("--port-file")
    p.add_argument("--listeners", type=int, default=1)
    p.add_argument("--tls-cert")
    p.add_argument("--tls-key")
    p.add_argument("--stall-max", type=float, default=60.0)
    p.add_argument("--blackhole", action="store_true",
                   help="also open a port that never answers a connection (second line of the port file)")
    args = p.parse_args()
    server = Server(args)
    signal.signal(signal.SIGTERM, lambda *_: server.stopping.set())
    signal.signal(signal.SIGINT, lambda *_: server.stopping.set())
    server.serve()
    return 0


if __name__ == "__main__":
    sys.exit(main())
