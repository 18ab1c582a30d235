#!/usr/bin/env python3
"""bench.install's phase cutting on records made up here (no Wine): each phase begins where the
one before it ended, the listing's size probes are told from the transfer threads' own, and a
phase whose records are missing is left out rather than reported with a wrong length.

usage: test_bench_phases.py
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_phases  # noqa: E402


def entry(t, method, name, count=0):
    return {"t": t, "endpoint": "main", "status": 200, "bytes": count, "method": method,
            "path": "/lumora/lumoragfg/2301/" + name}


def install_records():
    """An install clicked at 100: two parts, each probed by the listing and by its thread."""
    entries = [
        entry(100.2, "GET", "version.dat", 6),
        entry(100.4, "HEAD", "checkdownloadlist.dat"), entry(100.5, "HEAD", "checkdownloadlist.dat"),
        entry(100.6, "GET", "checkdownloadlist.dat", 900),
        entry(100.7, "HEAD", "lumora.7z"), entry(100.8, "HEAD", "lumora.7z"),
        entry(110.8, "GET", "lumora.7z", 500000000),
        # the listing probes both parts one after another, then the threads probe and fetch
        entry(111.6, "HEAD", "data1.pak"), entry(111.7, "HEAD", "c3a.pak"),
        entry(111.8, "HEAD", "c3a.pak"), entry(111.9, "HEAD", "data1.pak"),
        entry(113.7, "GET", "data1.pak", 2000000), entry(113.9, "GET", "c3a.pak", 1000000),
    ]
    events = [(100.1, "DL_Install", {}), (111.5, "DL_CheckT1", {}),
              (112.0, "DL_Decompress", {"Lumoraextracted": "5%"}),
              (113.0, "DL_Decompress", {"Lumoraextracted": "100%"}),
              (114.1, "DL_CheckT4", {}), (114.2, "DL_CheckT5", {})]
    states = [(99.0, "setup"), (100.05, "running"), (114.6, "ready")]
    return entries, events, states


def cut(entries, events, states):
    got = bench_phases.phases(100.0, entries, events, states, "lumora.7z",
                              ["data1.pak", "c3a.pak"])
    return {label.split(" (")[0]: (round(a, 2), round(b, 2), count)
            for label, a, b, count in got}


class Phases(unittest.TestCase):
    def test_a_whole_install_is_cut_end_to_end(self):
        got = cut(*install_records())
        expected = {
            "version and part list": (100.0, 100.6, 0),
            "archive: size probes": (100.6, 100.8, 0),
            "archive: transfer": (100.8, 110.8, 500000000),
            "archive: verification": (110.8, 111.5, 0),
            "parts: listing's size probes": (111.5, 111.7, 0),
            "parts: transfers": (111.7, 113.9, 3000000),
            "parts: verification": (113.9, 114.2, 0),
            "extraction": (111.5, 113.0, 0),
            "finish steps up to ready to play": (114.2, 114.6, 0),
        }
        self.assertEqual(expected, got)

    def test_missing_records_leave_their_phases_out(self):
        entries, events, states = install_records()
        cases = [
            ("no archive check report", [e for e in events if e[1] != "DL_CheckT1"],
             states, {"archive: verification", "parts: listing's size probes", "extraction"}),
            ("never ready", events, [s for s in states if s[1] != "ready"],
             {"finish steps up to ready to play"}),
        ]
        for name, ev, st, gone in cases:
            with self.subTest(name):
                got = cut(entries, ev, st)
                self.assertFalse(gone & set(got), got)
                self.assertIn("archive: transfer", got)

    def test_records_before_the_click_do_not_count(self):
        entries, events, states = install_records()
        earlier = [entry(50.0, "GET", "lumora.7z", 7), entry(50.0, "HEAD", "data1.pak")]
        self.assertEqual(cut(entries, events, states), cut(earlier + entries, events, states))


class Use(unittest.TestCase):
    def test_cores_threads_and_connections_of_a_span(self):
        tick = bench_phases.TICK
        samples = [(10.0, {"windows": 0, "wineserver": 0, "nginx": 0}, 3, 1),
                   (11.0, {"windows": tick, "wineserver": tick // 2, "nginx": 0}, 9, 4),
                   (12.0, {"windows": 3 * tick, "wineserver": tick, "nginx": 0}, 5, 2),
                   (13.0, {"windows": 9 * tick, "wineserver": tick, "nginx": 0}, 40, 90)]
        use = bench_phases.use_between(samples, 10.0, 12.0)
        self.assertAlmostEqual(1.5, use["cores"]["windows"])
        self.assertAlmostEqual(0.5, use["cores"]["wineserver"])
        self.assertEqual((9, 4), (use["threads"], use["connections"]))
        self.assertIsNone(bench_phases.use_between(samples, 12.5, 12.9))


if __name__ == "__main__":
    unittest.main()
