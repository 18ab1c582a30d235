#!/usr/bin/env python3
"""Starts the test servers a test program needs, runs it, and stops the servers by their pid.

  launch.py --scratch DIR [--file NAME:SIZE]... [--fault [tls=CERT,KEY]] [--fault-listeners N]
            [--nginx N] [--nginx-throttle RATE] [--nginx-tls PKI_DIR] [--file-size-limit SIZE]
            -- COMMAND...

Everything lives under DIR (emptied first): www/ (the files served by every server), the fault
server's records in fault/, nginx's prefix in nginx/. --file makes a file of SIZE bytes (suffix
k, M or G allowed) of random content in www/. The servers bind 127.0.0.1 on free ports; the
command gets them in its environment:
  RV_WWW_DIR          www/ (Linux path)
  RV_FAULT_PORTS      the fault server's ports, comma-separated (RV_FAULT_PORT: the first)
  RV_FAULT_RECORD     the folder with its recorded requests
  RV_BLACKHOLE_PORT   a port that accepts no connection and never refuses one either
  RV_MIRROR_PORTS     the nginx mirror ports, comma-separated; the last one is throttled when
                      --nginx-throttle is given (RV_MIRROR_THROTTLED_PORT)
  RV_NGINX_ACCESS_LOG nginx's access log: "status bytes_sent range request port" per line
Every nginx server also serves www/ under /slow/ at 4 MB/s a connection, for a download that a
test must catch half-way.
With --nginx-tls (a folder made by make_test_pki.sh) the mirrors serve HTTPS with the test CA's
server.pem, and three more nginx servers refuse to be trusted, each for one reason:
  RV_TLS_SELFSIGNED_PORT  a self-signed certificate
  RV_TLS_WRONGHOST_PORT   a certificate of the test CA for another host name
  RV_TLS_EXPIRED_PORT     an expired certificate of the test CA
With --file-size-limit the command (and every process it starts) cannot write a file past SIZE
bytes: such a write fails as on a full disk (the signal that would end the process is ignored).
Start the Wine server before, so that it is not bound by the limit.
Lists in the environment hold no blanks (the Wine harness exports RV_ variables unquoted).
The exit status is the command's.
The other launchers (event_server.py, cdn.py, tests/e2e/install_cdn.py...) take their command and
make their scratch folder with this file's parse_with_command and fresh_dir.
"""
import argparse
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def parse_with_command(parser, command_required=True, argv=None):
    """The launcher's own arguments, parsed, and the command after the first "--" (everything
    after it is the command's, options included); a usage error when a required one is missing."""
    argv = sys.argv[1:] if argv is None else list(argv)
    command = []
    if "--" in argv:
        command = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    args = parser.parse_args(argv)
    if command_required and not command:
        parser.error("no command after --")
    return args, command


def fresh_dir(path):
    """The folder made absolute and empty: removed with everything in it, then made again."""
    path = os.path.abspath(path)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def parse_size(text):
    units = {"k": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1] in units:
        return int(text[:-1]) * units[text[-1]]
    return int(text)


def make_file(path, size):
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, 8 << 20)
            f.write(os.urandom(n))
            left -= n


def free_ports(count):
    """Ports the system hands out now; nginx binds them right after."""
    socks, ports = [], []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        socks.append(s)
        ports.append(s.getsockname()[1])
    for s in socks:
        s.close()
    return ports


def wait_for_file(path, proc, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        if proc.poll() is not None:
            return False
        time.sleep(0.02)
    return False


def port_open(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


TLS_REFUSED = ("selfsigned", "wronghost", "expired")


def nginx_conf(prefix, www, ports, throttle, pki=None):
    """With pki, every port serves HTTPS: the mirrors with server.pem, then one port for each
    certificate of TLS_REFUSED."""
    servers = ""
    mirrors = len(ports) - (len(TLS_REFUSED) if pki else 0)
    for i, port in enumerate(ports):
        limit = "    limit_rate %s;\n" % throttle if throttle and i == mirrors - 1 else ""
        listen = "127.0.0.1:%d" % port
        if pki:
            cert = "server" if i < mirrors else TLS_REFUSED[i - mirrors]
            listen += " ssl"
            limit += ("    ssl_certificate %s/%s.pem;\n    ssl_certificate_key %s/%s.key;\n"
                      % (pki, cert, pki, cert))
        slow = "    location /slow/ {\n      alias %s/;\n      limit_rate 4m;\n    }\n" % www
        servers += ("  server {\n    listen %s;\n    root %s;\n%s%s  }\n"
                    % (listen, www, limit, slow))
    return nginx_process_conf(prefix, "$status", prefix + "/access.log", servers)


def nginx_process_conf(prefix, log_head, access_log, servers):
    """One nginx process in the foreground with its files under prefix: the servers' blocks,
    and access log lines of log_head followed by bytes, range, request and port."""
    user = "user root root;\n" if os.geteuid() == 0 else ""
    return f"""{user}daemon off;
master_process on;
worker_processes 2;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log warn;
events {{ worker_connections 512; }}
http {{
  default_type application/octet-stream;
  sendfile on;
  keepalive_timeout 5;
  log_format rv '{log_head} $body_bytes_sent "$http_range" "$request" $server_port';
  access_log {access_log} rv;
  client_body_temp_path {prefix}/tmp/body;
  proxy_temp_path {prefix}/tmp/proxy;
  fastcgi_temp_path {prefix}/tmp/fastcgi;
  uwsgi_temp_path {prefix}/tmp/uwsgi;
  scgi_temp_path {prefix}/tmp/scgi;
{servers}}}
"""


def start_nginx(prefix, www, count, throttle, pki=None):
    os.makedirs(os.path.join(prefix, "tmp"), exist_ok=True)
    if pki:
        count += len(TLS_REFUSED)
    for attempt in range(5):
        ports = free_ports(count)
        conf = os.path.join(prefix, "nginx.conf")
        with open(conf, "w") as f:
            f.write(nginx_conf(prefix, www, ports, throttle, pki))
        log = open(os.path.join(prefix, "stderr.log"), "ab")
        proc = subprocess.Popen(["nginx", "-p", prefix, "-c", conf, "-e",
                                 os.path.join(prefix, "error.log")],
                                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and proc.poll() is None:
            if all(port_open(p) for p in ports):
                return proc, ports
            time.sleep(0.05)
        stop(proc)  # a port was taken meanwhile: try other ones
    raise RuntimeError("nginx did not start, see " + prefix)


def stop(proc):
    if proc is None or proc.poll() is not None:
        return
    try:
        os.kill(proc.pid, signal.SIGTERM)
        proc.wait(timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        try:
            os.kill(proc.pid, signal.SIGKILL)
            proc.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            pass


def file_size_limit(size):
    """For the command's process: writes past size fail with EFBIG instead of ending it."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # stays ignored across exec
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--scratch", required=True)
    p.add_argument("--file", action="append", default=[])
    p.add_argument("--fault", nargs="?", const="plain")
    p.add_argument("--fault-listeners", type=int, default=2)
    p.add_argument("--nginx", type=int, default=0)
    p.add_argument("--nginx-throttle")
    p.add_argument("--nginx-tls")
    p.add_argument("--file-size-limit")
    args, command = parse_with_command(p)

    scratch = fresh_dir(args.scratch)
    www = os.path.join(scratch, "www")
    os.makedirs(www)
    os.chmod(scratch, 0o755)
    for spec in args.file:
        name, size = spec.rsplit(":", 1)
        make_file(os.path.join(www, name), parse_size(size))

    env = dict(os.environ, RV_WWW_DIR=www)
    procs = []
    try:
        if args.fault:
            record = os.path.join(scratch, "fault")
            port_file = os.path.join(scratch, "fault.ports")
            cmd = [sys.executable, os.path.join(HERE, "fault_server.py"), "--serve-dir", www,
                   "--record-dir", record, "--port-file", port_file,
                   "--listeners", str(args.fault_listeners), "--blackhole"]
            if args.fault.startswith("tls="):
                cert, key = args.fault[4:].split(",")
                cmd += ["--tls-cert", cert, "--tls-key", key]
            proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL)
            procs.append(proc)
            if not wait_for_file(port_file, proc):
                raise RuntimeError("the fault server did not start")
            lines = open(port_file).read().splitlines()
            ports = lines[0].split()
            env.update(RV_FAULT_PORTS=",".join(ports), RV_FAULT_PORT=ports[0],
                       RV_FAULT_RECORD=record, RV_BLACKHOLE_PORT=lines[1].strip())
        if args.nginx:
            prefix = os.path.join(scratch, "nginx")
            pki = os.path.abspath(args.nginx_tls) if args.nginx_tls else None
            proc, ports = start_nginx(prefix, www, args.nginx, args.nginx_throttle, pki)
            procs.append(proc)
            if pki:
                for name, port in zip(TLS_REFUSED, ports[args.nginx:]):
                    env["RV_TLS_%s_PORT" % name.upper()] = str(port)
                ports = ports[:args.nginx]
            env.update(RV_MIRROR_PORTS=",".join(str(x) for x in ports),
                       RV_NGINX_ACCESS_LOG=os.path.join(prefix, "access.log"))
            if args.nginx_throttle:
                env["RV_MIRROR_THROTTLED_PORT"] = str(ports[-1])
        limit = file_size_limit(parse_size(args.file_size_limit)) if args.file_size_limit else None
        return subprocess.call(command, env=env, preexec_fn=limit)
    finally:
        for proc in reversed(procs):
            stop(proc)


if __name__ == "__main__":
    sys.exit(main())
