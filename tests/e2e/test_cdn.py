#!/usr/bin/env python3
"""The test CDN under real nginx: every URL the installer builds (four version bases, the part
list below the version, the archive and parts below their folder numbers) served with the
package's bytes over HTTPS through the test CA and plain HTTP; content swaps, stopped and
restarted endpoints, the fault server in front, the access log, control from another process,
services beside it, and nothing left running afterwards."""
import json
import os
import socket
import subprocess
import sys
import unittest

import e2e_support
import blockhash
import package
import partlist_reader
from cdn import Cdn, damaged_archive
from launch import free_ports

SERVERS = os.path.join(e2e_support.ROOT, "tests", "servers")
CDN_PY = os.path.join(SERVERS, "cdn.py")


def refused(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=2).close()
        return False
    except ConnectionRefusedError:
        return True


class CdnTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pkg = e2e_support.scratch("pkg")
        cls.m = package.make_package(cls.pkg, files=60, tree_mb=1, parts=4, parts_mb=0.5)
        # The PKI of the build, whose CA the test programs embed (tests/down).
        cls.pki = os.environ["RV_TEST_PKI"]
        cls.cdn = Cdn.serve(cls.pkg, e2e_support.scratch("state"), pki=cls.pki)
        cls.dl = e2e_support.scratch("dl")

    @classmethod
    def tearDownClass(cls):
        cls.cdn.close()
        for port in cls.cdn.ports.values():
            assert refused(port), "an endpoint still listens on %d" % port

    def tearDown(self):
        self.cdn.restore()

    def fetch(self, url, trusted=True, extra=()):
        """(curl's exit code, HTTP status, body) of one GET; HTTPS trusts only the test CA."""
        out = os.path.join(self.dl, "body")
        if os.path.exists(out):
            os.remove(out)
        cmd = ["curl", "-sS", "--max-time", "60", "-o", out, "-w", "%{http_code}",
               "--proxy", ""]
        if url.startswith("https:") and trusted:
            cmd += ["--cacert", self.cdn.ca]
        proc = subprocess.run(cmd + list(extra) + [url], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        body = b""
        if os.path.exists(out):
            with open(out, "rb") as f:
                body = f.read()
        return proc.returncode, int(proc.stdout or 0), body

    def package_file(self, url):
        with open(os.path.join(self.pkg, "cdn", "main", "lumora", "lumoragfg", url), "rb") as f:
            return f.read()

    def test_the_installers_urls_on_both_sources(self):
        bases = self.cdn.bases
        self.assertEqual(set(bases), {"domainurl", "domainurlhttp", "sourceip", "sourceiphttp"})
        for key, url in bases.items():
            self.assertRegex(url, r"^https?://127\.0\.0\.1:\d+/lumora/lumoragfg/$")
            self.assertEqual(url.startswith("https:"), key in ("domainurl", "sourceip"))
        # "%sversion.dat" on each of the four bases.
        for key in ("domainurl", "domainurlhttp", "sourceip", "sourceiphttp"):
            with self.subTest(version_on=key):
                self.assertEqual(self.fetch(bases[key] + "version.dat"), (0, 200, b"2301\r\n"))
        # "%s%s/%s" of base, version and the list; "%s%s" of base and "%d/%s" for the rest.
        version = self.fetch(bases["domainurlhttp"] + "version.dat")[2].decode().strip()
        for key in ("domainurl", "sourceip"):
            with self.subTest(list_on=key):
                code, status, listing = self.fetch(
                    "%s%s/%s" % (bases[key], version, "checkdownloadlist.dat"))
                self.assertEqual((code, status), (0, 200))
                records = partlist_reader.read(listing)
                fetched = [r for r in records if r["name"] == "lumora.7z" or
                           r["name"].startswith("data") or r["name"].startswith("c3")]
                self.assertEqual(len(fetched), 1 + len(self.m["parts"]))
                for r in fetched:
                    tail = "%d/%s" % (r["dir"], r["name"])
                    code, status, body = self.fetch(bases[key] + tail)
                    self.assertEqual((code, status), (0, 200), tail)
                    self.assertEqual(body, self.package_file(tail))
                    self.assertEqual(len(body), r["size"])
                    self.assertEqual(blockhash.bytes_hash(body), r["hash"], tail)

    def test_https_trusts_only_the_test_ca(self):
        code, _, _ = self.fetch(self.cdn.bases["domainurl"] + "version.dat", trusted=False)
        self.assertEqual(code, 60)  # peer certificate cannot be authenticated
        # The CA is the build's, which the test programs embed.
        with open(os.path.join(self.pki, "ca.pem"), "rb") as f, open(self.cdn.ca, "rb") as g:
            self.assertEqual(f.read(), g.read())
        ok = subprocess.run(["curl", "-sS", "-o", "/dev/null", "--proxy", "", "--cacert",
                             os.path.join(self.pki, "ca.pem"),
                             self.cdn.bases["sourceip"] + "version.dat"])
        self.assertEqual(ok.returncode, 0)

    def test_throttled_endpoint(self):
        self.cdn.throttle("main", "200k")
        mark = self.cdn.log_mark()
        url = self.cdn.bases["domainurl"] + self.m["archive"]["url"]
        code, _, body = self.fetch(url, extra=["--max-time", "1"])
        self.assertEqual(code, 28)  # cut by the client's time limit, part-way
        self.assertGreater(len(body), 0)
        self.assertLess(len(body), self.m["archive"]["size"])
        # The rest, resumed from where it stopped, at full speed once the limit is lifted.
        self.cdn.throttle("main", None)
        code, status, rest = self.fetch(url, extra=["-r", "%d-" % len(body)])
        self.assertEqual((code, status), (0, 206))
        self.assertEqual(body + rest, self.package_file(self.m["archive"]["url"]))
        self.assertEqual([e["range"] for e in self.cdn.access_log(since=mark, at_least=2)],
                         ["", "bytes=%d-" % len(body)])

    def test_relisted_files_pass_the_check_but_are_damaged(self):
        archive = self.package_file(self.m["archive"]["url"])
        for how in ("truncated", "flipped", "samehash"):
            with self.subTest(how=how):
                self.cdn.restore("main")
                spoiled = damaged_archive(archive, how)
                self.cdn.relist("main", "lumora.7z", spoiled)
                b = self.cdn.bases
                listing = self.fetch(b["domainurl"] + "2301/checkdownloadlist.dat")[2]
                entry = [r for r in partlist_reader.read(listing) if r["name"] == "lumora.7z"]
                _, _, body = self.fetch(b["domainurl"] + self.m["archive"]["url"])
                self.assertEqual(body, spoiled)
                self.assertEqual((entry[0]["size"], entry[0]["hash"]),
                                 (len(body), blockhash.bytes_hash(body)))
                if how == "samehash":  # the list's entry stays the good archive's
                    self.assertEqual((len(body), blockhash.bytes_hash(body)),
                                     (len(archive), blockhash.bytes_hash(archive)))
                # The other entries and the fallback's list stay as they were.
                original = self.fetch(b["sourceip"] + "2301/checkdownloadlist.dat")[2]
                self.assertEqual(len(listing.splitlines()), len(original.splitlines()))
                self.assertEqual(listing.splitlines()[1:], original.splitlines()[1:])
                path = os.path.join(self.dl, "spoiled.7z")
                with open(path, "wb") as f:
                    f.write(body)
                test = subprocess.run(["7z", "t", path], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
                self.assertNotEqual(test.returncode, 0)
                # The installer's adapter refuses it too (result 4).
                out = e2e_support.scratch("unpack-" + how)
                rv7z = subprocess.run([e2e_support.WINE_RUN, os.environ["RV_E2E_UNPACK"],
                                       e2e_support.windows_path(path),
                                       e2e_support.windows_path(out)],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
                self.assertEqual(rv7z.returncode, 4)
        part = self.m["parts"][0]
        self.cdn.relist("fallback", part["name"], b"other part")
        listing = self.fetch(self.cdn.bases["sourceip"] + "2301/checkdownloadlist.dat")[2]
        entry = [r for r in partlist_reader.read(listing) if r["name"] == part["name"]][0]
        self.assertEqual((entry["size"], entry["hash"]),
                         (10, blockhash.bytes_hash(b"other part")))
        with self.assertRaises(ValueError):
            self.cdn.relist("main", "readme.txt", b"x")

    def test_resume_range_and_access_log(self):
        mark = self.cdn.log_mark()
        url = self.cdn.bases["domainurl"] + self.m["archive"]["url"]
        code, status, body = self.fetch(url, extra=["-r", "1000-"])
        self.assertEqual((code, status), (0, 206))
        self.assertEqual(body, self.package_file(self.m["archive"]["url"])[1000:])
        self.fetch(self.cdn.bases["sourceiphttp"] + "nothing.dat")
        log = self.cdn.access_log(since=mark, at_least=2)
        self.assertEqual([(e["endpoint"], e["status"], e["range"], e["path"]) for e in log], [
            ("main", 206, "bytes=1000-", "/lumora/lumoragfg/" + self.m["archive"]["url"]),
            ("fallback_http", 404, "", "/lumora/lumoragfg/nothing.dat")])
        self.assertEqual(log[0]["bytes"], len(body))
        self.assertEqual(log[0]["port"], self.cdn.ports["main"])

    def test_swapped_content_stays_on_its_source(self):
        archive = self.m["archive"]["url"]
        part = self.m["parts"][1]
        original = self.package_file(archive)
        self.cdn.corrupt("main", archive)
        self.cdn.swap("main", part["url"], b"not the part")
        self.cdn.remove("main", "version.dat")
        b = self.cdn.bases
        _, status, body = self.fetch(b["domainurl"] + archive)
        self.assertEqual((status, len(body)), (200, len(original)))
        self.assertNotEqual(blockhash.bytes_hash(body), self.m["archive"]["hash"])
        self.assertEqual(self.fetch(b["domainurl"] + part["url"])[2], b"not the part")
        self.assertEqual(self.fetch(b["domainurl"] + "version.dat")[1], 404)
        self.assertEqual(self.fetch(b["domainurlhttp"] + "version.dat")[1], 404)
        # The fallback and the package itself are untouched.
        self.assertEqual(self.fetch(b["sourceip"] + archive)[2], original)
        self.assertEqual(self.fetch(b["sourceiphttp"] + "version.dat")[2], b"2301\r\n")
        self.assertEqual(self.package_file(archive), original)
        self.cdn.restore("main")
        self.assertEqual(self.fetch(b["domainurl"] + archive)[2], original)
        self.assertEqual(self.fetch(b["domainurl"] + "version.dat")[2], b"2301\r\n")

    def test_stop_and_start_an_endpoint(self):
        b, ports = self.cdn.bases, self.cdn.ports
        self.cdn.stop("main")
        self.assertTrue(refused(ports["main"]))
        self.assertEqual(self.fetch(b["domainurl"] + "version.dat")[0], 7)  # could not connect
        self.assertEqual(self.fetch(b["domainurlhttp"] + "version.dat")[1], 200)
        self.assertEqual(self.fetch(b["sourceip"] + "version.dat")[1], 200)
        self.cdn.start("main")
        self.assertEqual(self.cdn.ports, ports)
        self.assertEqual(self.fetch(b["domainurl"] + "version.dat"), (0, 200, b"2301\r\n"))
        # A whole source down: both of its endpoints refuse, the other source serves.
        self.cdn.stop("fallback", "fallback_http")
        self.assertTrue(refused(ports["fallback"]) and refused(ports["fallback_http"]))
        self.assertEqual(self.fetch(b["domainurlhttp"] + "version.dat")[1], 200)

    def test_fault_server_in_front(self):
        b = self.cdn.bases
        self.cdn.fault("main", "status=503")
        self.assertEqual(self.fetch(b["domainurl"] + "version.dat")[1], 503)
        self.assertEqual(self.fetch(b["sourceip"] + "version.dat")[1], 200)
        # Option segments chain; the file still comes from the source's own folder.
        self.cdn.swap("main", "version.dat", b"2302\r\n")
        self.cdn.fault("main", "delay=50/throttle=2000000")
        self.assertEqual(self.fetch(b["domainurl"] + "version.dat"), (0, 200, b"2302\r\n"))
        archive = self.m["archive"]["url"]
        self.cdn.fault("main", "cut=3000")
        code, _, body = self.fetch(b["domainurl"] + archive)
        self.assertNotEqual(code, 0)
        self.assertLessEqual(len(body), 3000)
        self.cdn.fault("main", None)
        self.assertEqual(self.fetch(b["domainurl"] + archive)[2], self.package_file(archive))
        # The fault server's own base, for faults of the connection itself.
        code, _, body = self.fetch(self.cdn.fault_base("fallback", "hangup") + "version.dat")
        self.assertNotEqual(code, 0)
        self.assertEqual(self.fetch(self.cdn.fault_base("fallback") + "version.dat")[2],
                         b"2301\r\n")

    def test_control_from_another_process(self):
        def ctl(*args):
            subprocess.run([sys.executable, CDN_PY, "ctl", self.cdn.state] + list(args),
                           check=True, stdout=subprocess.PIPE)
        port = self.cdn.ports["fallback_http"]
        ctl("stop", "fallback_http")
        self.assertTrue(refused(port))
        ctl("start", "fallback_http")
        self.assertEqual(self.fetch(self.cdn.bases["sourceiphttp"] + "version.dat")[1], 200)
        ctl("remove", "fallback", "version.dat")
        self.assertEqual(self.fetch(self.cdn.bases["sourceiphttp"] + "version.dat")[1], 404)
        ctl("restore", "fallback")
        self.assertEqual(self.fetch(self.cdn.bases["sourceiphttp"] + "version.dat")[1], 200)
        ctl("relist", "fallback", "lumora.7z", "truncated")
        listing = self.fetch(self.cdn.bases["sourceip"] + "2301/checkdownloadlist.dat")[2]
        body = self.fetch(self.cdn.bases["sourceip"] + self.m["archive"]["url"])[2]
        self.assertEqual(len(body), self.m["archive"]["size"] * 3 // 4)
        self.assertEqual(partlist_reader.read(listing)[0]["hash"], blockhash.bytes_hash(body))
        ctl("throttle", "fallback", "100k")
        code, _, _ = self.fetch(self.cdn.bases["sourceip"] + self.m["archive"]["url"],
                                extra=["--max-time", "1"])
        self.assertEqual(code, 28)
        ctl("throttle", "fallback")
        self.assertEqual(self.fetch(self.cdn.bases["sourceip"] + self.m["archive"]["url"])[0], 0)


class ServeCommandTest(unittest.TestCase):
    """cdn.py serve with a command (its environment, a service beside it, its exit status) and
    without one (until a signal); every process gone afterwards."""

    def test_serve_until_a_signal(self):
        pkg = e2e_support.scratch("pkg-signal")
        package.make_package(pkg, files=20, tree_mb=0.2, parts=2, parts_mb=0.1)
        json_path = os.path.join(e2e_support.SCRATCH, "signal.json")
        if os.path.exists(json_path):
            os.remove(json_path)
        fixed = free_ports(1)[0]
        proc = subprocess.Popen([sys.executable, CDN_PY, "serve", pkg, "--state",
                                 e2e_support.scratch("state-signal"), "--json", json_path,
                                 "--ports", "main_http=%d" % fixed], stdout=subprocess.PIPE)
        try:
            first = proc.stdout.readline().decode()  # the environment, once it serves
            self.assertTrue(first.startswith("RV_CDN_"), first)
            with open(json_path) as f:
                info = json.load(f)
            self.assertEqual(info["bases"]["domainurlhttp"],
                             "http://127.0.0.1:%d/lumora/lumoragfg/" % fixed)
            code = subprocess.run(["curl", "-sS", "--proxy", "", "--cacert", info["ca"],
                                   info["bases"]["domainurl"] + "version.dat"],
                                  stdout=subprocess.PIPE).stdout
            self.assertEqual(code, b"2301\r\n")
        finally:
            proc.terminate()
            self.assertEqual(proc.wait(timeout=60), 0)
            proc.stdout.close()
        for port in info["ports"].values():
            self.assertTrue(refused(port), port)

    def test_serve_runs_the_command_and_cleans_up(self):
        pkg = e2e_support.scratch("pkg-cli")
        package.make_package(pkg, files=20, tree_mb=0.2, parts=2, parts_mb=0.1)
        state = e2e_support.scratch("state-cli")
        json_path = os.path.join(e2e_support.SCRATCH, "cdn.json")
        env_path = os.path.join(e2e_support.SCRATCH, "cdn.env")
        check = ("import os, sys, urllib.request as u\n"
                 "v = u.urlopen(os.environ['RV_CDN_SOURCEIPHTTP'] + 'version.dat').read()\n"
                 "e = u.urlopen('http://127.0.0.1:%s/' % os.environ['RV_EVENTS_PORT']).status\n"
                 "sys.exit(7 if (v, e) == (b'2301\\r\\n', 200) else 1)\n")
        service = "%s -m http.server {port} --bind 127.0.0.1 --directory {state}" % sys.executable
        proc = subprocess.run([sys.executable, CDN_PY, "serve", pkg, "--state", state,
                               "--json", json_path, "--env-file", env_path,
                               "--service", "events=" + service, "--",
                               sys.executable, "-c", check], env=dict(os.environ, no_proxy="*"))
        self.assertEqual(proc.returncode, 7)
        with open(json_path) as f:
            info = json.load(f)
        self.assertEqual(set(info["bases"]),
                         {"domainurl", "domainurlhttp", "sourceip", "sourceiphttp"})
        with open(env_path) as f:
            env_lines = f.read()
        self.assertIn("RV_CDN_DOMAINURL=https://127.0.0.1:%d/lumora/lumoragfg/"
                      % info["ports"]["main"], env_lines)
        for port in list(info["ports"].values()) + [info["services"]["events"]]:
            self.assertTrue(refused(port), port)


if __name__ == "__main__":
    unittest.main(verbosity=2)
