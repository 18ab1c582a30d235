#!/usr/bin/env python3
"""The test event service: records every report the installer sends and checks its signature.

  event_server.py --scratch DIR --config INI -- COMMAND...

Listens on 127.0.0.1 on a free port, runs COMMAND with these in its environment and stops when
it ends (the exit status is the command's):
  RV_EVENT_PORT   the port
  RV_EVENT_LOG    requests, one JSON object per line: method, path, headers (list of [name,
                  value] in order), head (the raw head text), body, token (the parsed token
                  header or null), sign_ok (the token's AppKey and Sign agree with the key and
                  secret of INI's [config] eventappkey and eventsecret), mode
  RV_EVENT_MODE   a file whose first word chooses how the next requests are answered:
                  normal (200, or 401 for a bad signature), slow MS (the same after MS
                  milliseconds), never (read the request, answer nothing until the client
                  closes it), refuse (close the connection at once, before reading)
Every request is recorded before it is answered, also in the modes slow and never.
"""
import argparse
import configparser
import hashlib
import json
import os
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launch import fresh_dir, parse_with_command  # noqa: E402


def read_config(path):
    raw = open(path, "rb").read()
    text = raw.decode("gbk", errors="replace")
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read_string(text)
    return parser["config"].get("eventappkey", ""), parser["config"].get("eventsecret", "")


def sign_of(key, stamp, secret):
    return hashlib.md5((key + stamp + secret).encode()).hexdigest().upper()[7:13]


class Service:
    def __init__(self, log, mode_file, key, secret):
        self.log, self.mode_file, self.key, self.secret = log, mode_file, key, secret
        self.lock = threading.Lock()

    def mode(self):
        try:
            words = open(self.mode_file).read().split()
        except OSError:
            words = []
        return words or ["normal"]

    def record(self, entry):
        with self.lock:
            with open(self.log, "a") as f:
                f.write(json.dumps(entry) + "\n")

    def serve(self, conn):
        mode = self.mode()
        try:
            if mode[0] == "refuse":
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                return
            conn.settimeout(30)
            data = b""
            while b"\r\n\r\n" not in data:
                piece = conn.recv(4096)
                if not piece:
                    return
                data += piece
            head, _, rest = data.partition(b"\r\n\r\n")
            lines = head.decode("latin-1").replace("\r\n", "\n").split("\n")
            method, path = (lines[0].split(" ") + ["", ""])[:2]
            headers = []
            for line in lines[1:]:
                name, _, value = line.partition(":")
                headers.append([name, value.strip()])
            length = int(next((v for n, v in headers if n.lower() == "content-length"), "0"))
            while len(rest) < length:
                piece = conn.recv(4096)
                if not piece:
                    break
                rest += piece
            token_text = next((v for n, v in headers if n == "_SD_TOKEN_"), None)
            token, sign_ok = None, False
            if token_text is not None:
                try:
                    token = json.loads(token_text)
                    sign_ok = (token.get("AppKey") == self.key and
                               token.get("Sign") == sign_of(self.key, token.get("TimeStamp", ""),
                                                            self.secret))
                except ValueError:
                    token = None
            self.record({"method": method, "path": path, "headers": headers,
                         "head": head.decode("latin-1"), "body": rest[:length].decode("latin-1"),
                         "token": token, "sign_ok": sign_ok, "mode": " ".join(mode),
                         "time": time.time()})
            if mode[0] == "never":
                conn.settimeout(60)
                while conn.recv(4096):
                    pass
                return
            if mode[0] == "slow":
                time.sleep(int(mode[1]) / 1000.0 if len(mode) > 1 else 3)
            status = "200 OK" if sign_ok else "401 Unauthorized"
            body = b'{"code":0}' if sign_ok else b'{"code":401}'
            conn.sendall(("HTTP/1.1 %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                          "Connection: close\r\n\r\n" % (status, len(body))).encode() + body)
        except OSError:
            pass
        finally:
            conn.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--scratch", required=True)
    p.add_argument("--config", required=True)
    args, command = parse_with_command(p)
    scratch = fresh_dir(args.scratch)
    key, secret = read_config(args.config)
    log, mode_file = os.path.join(scratch, "events.jsonl"), os.path.join(scratch, "mode")
    open(log, "w").close()
    service = Service(log, mode_file, key, secret)

    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    port = listener.getsockname()[1]

    def accept_loop():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=service.serve, args=(conn,), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    env = dict(os.environ, RV_EVENT_PORT=str(port), RV_EVENT_LOG=log, RV_EVENT_MODE=mode_file)
    try:
        return subprocess.call(command, env=env)
    finally:
        listener.close()


if __name__ == "__main__":
    sys.exit(main())
