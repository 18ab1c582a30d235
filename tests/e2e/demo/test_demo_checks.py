#!/usr/bin/env python3
"""The demo's verdicts on their own: the installed tree against the package (a file missing, a
file with one byte changed, a file of another size, a part left out), the events read from the
service's log, and the phases the driver's lines give (no Wine needed).

usage: test_demo_checks.py SCRATCH
"""
import json
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_install  # noqa: E402
import demo_run  # noqa: E402

SCRATCH = None


class FakeRun:
    """Stands in for a run: the driver's lines come from a list."""

    def __init__(self, lines):
        self.lines, self.sent = list(lines), []

    def next_line(self, timeout):
        return self.lines.pop(0) if self.lines else None

    def send(self, command):
        self.sent.append(command)

    def linux_path(self, win):
        return win

    def screenshot(self, path):
        return False


class TreeCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.package = os.path.join(SCRATCH, "package")
        cls.manifest = demo_run.packager.make_package(cls.package, profile="small", seed=3)

    def installed(self):
        """A folder holding exactly what a good install leaves."""
        folder = os.path.join(SCRATCH, "installed")
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(os.path.join(self.package, "tree"), folder)
        main = os.path.join(self.package, self.manifest["sources"]["main"])
        for p in self.manifest["parts"]:
            shutil.copyfile(os.path.join(main, p["url"]), os.path.join(folder, p["name"]))
        install = demo_install.Install(FakeRun([]), self.manifest, self.package)
        install.folder = folder
        return folder, install

    def test_a_good_install_matches_every_file(self):
        _, install = self.installed()
        total = len(self.manifest["installed"])
        self.assertEqual((total, 0, []), install.check_tree())

    def test_each_fault_is_found(self):
        big = max(self.manifest["tree"], key=lambda f: f["size"])["path"]
        some = [f["path"] for f in self.manifest["tree"] if f["size"] > 10][0:2]
        part = self.manifest["parts"][0]["name"]

        def flip(path):
            with open(path, "r+b") as f:
                f.seek(os.path.getsize(path) // 2)
                byte = f.read(1)
                f.seek(-1, 1)
                f.write(bytes([byte[0] ^ 1]))

        def grow(path):
            with open(path, "ab") as f:
                f.write(b"x")

        cases = [("one byte changed", big, flip, "differ"),
                 ("a byte more", some[0], grow, "differ"),
                 ("missing", some[1], os.remove, "missing"),
                 ("a part missing", part, os.remove, "missing"),
                 ("a part changed", part, flip, "differ")]
        total = len(self.manifest["installed"])
        for name, rel, spoil, kind in cases:
            with self.subTest(name):
                folder, install = self.installed()
                spoil(os.path.join(folder, rel))
                matching, missing, differing = install.check_tree()
                self.assertEqual(total - 1, matching)
                self.assertEqual(1 if kind == "missing" else 0, missing)
                self.assertEqual([rel] if kind == "differ" else [], differing)

    def test_no_install_folder_matches_nothing(self):
        install = demo_install.Install(FakeRun([]), self.manifest, self.package)
        self.assertEqual(0, install.check_tree()[0])


class Events(unittest.TestCase):
    def test_names_errors_and_signatures(self):
        log = os.path.join(SCRATCH, "events.jsonl")
        records = [
            {"body": json.dumps({"EventID": "DL_Install", "EventValue": {"version": "2301"}}),
             "sign_ok": True},
            {"body": json.dumps({"EventID": "DL_Error", "EventValue": {"errortype": "33"}}),
             "sign_ok": False},
            {"body": "not json", "sign_ok": True},
        ]
        with open(log, "w") as f:
            f.write("\n".join(json.dumps(r) for r in records) + "\n")
        self.assertEqual([("DL_Install", True), ("DL_Error(33)", False)],
                         demo_install.events_received(log))
        self.assertEqual([], demo_install.events_received(os.path.join(SCRATCH, "none.jsonl")))
        self.assertEqual("DL_Install DL_CheckT4 x2 DL_Error(33)", demo_install.event_counts(
            [("DL_Install", True), ("DL_CheckT4", True), ("DL_Error(33)", True),
             ("DL_CheckT4", False)]))


class Phases(unittest.TestCase):
    manifest = {"archive": {"size": 100}, "tree": [{"path": "a"}], "installed": ["a"]}

    def test_clicks_install_once_then_reports_ready(self):
        run = FakeRun(["product X", "folder " + SCRATCH, "state setup", "state busy",
                       "state running", "amount 下载量: 0.0MB/193.1MB",
                       "state paused | 网络错误,正在重试", "state running",
                       "amount 下载量: 143.1MB/193.1MB", "state ready"])
        install = demo_install.Install(run, self.manifest, SCRATCH)
        self.assertTrue(install.follow(30))
        self.assertEqual(["install"], run.sent)
        self.assertIn("ready", install.seen)
        self.assertIn("downloading", install.seen)  # seen once the window showed 74 %
        self.assertAlmostEqual(143.1 / 193.1, install.amount)
        self.assertEqual("paused | 网络错误,正在重试", install.states[3])

    def test_an_ended_product_is_not_ready(self):
        run = FakeRun(["folder " + SCRATCH, "state setup", "state running", "exit 0"])
        install = demo_install.Install(run, self.manifest, SCRATCH)
        self.assertFalse(install.follow(30))
        self.assertEqual(0, install.exit_code)

    def test_a_person_is_never_clicked_for(self):
        run = FakeRun(["folder " + SCRATCH, "state setup", "state running", "state ready"])
        install = demo_install.Install(run, self.manifest, SCRATCH)
        self.assertTrue(install.follow(30, click=False))
        self.assertEqual([], run.sent)

    def test_a_driver_error_stops_the_run(self):
        run = FakeRun(["error no window within two minutes"])
        install = demo_install.Install(run, self.manifest, SCRATCH)
        with self.assertRaises(RuntimeError):
            install.follow(30)


if __name__ == "__main__":
    SCRATCH = os.path.abspath(sys.argv.pop(1))
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    unittest.main(verbosity=2)
