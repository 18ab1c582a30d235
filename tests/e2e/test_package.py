#!/usr/bin/env python3
"""The package generator: layout under both sources, the part list read by its format rules,
every listed hash equal to the helpers' block hash under Wine, the archive's tree (Chinese
names, empty files and folders) back out of 7z byte for byte, seeds, added files, the CLI."""
import filecmp
import json
import os
import subprocess
import sys
import unittest

import e2e_support
import package
import partlist_reader

SERVERS = os.path.join(e2e_support.ROOT, "tests", "servers")
BASE = "lumora/lumoragfg"


def base_dir(out, source):
    return os.path.join(out, "cdn", source, BASE)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = e2e_support.scratch("pkg")
        cls.m = package.make_package(cls.out, profile="small", seed=5, version="2301")
        cls.main = base_dir(cls.out, "main")
        with open(os.path.join(cls.main, "2301", "checkdownloadlist.dat"), "rb") as f:
            cls.listing = f.read()
        cls.records = partlist_reader.read(cls.listing)

    def served(self, source="main"):
        """Every file below a source's base, as {relative path: full path}."""
        root = base_dir(self.out, source)
        return {os.path.relpath(os.path.join(d, n), root): os.path.join(d, n)
                for d, _, names in os.walk(root) for n in names}

    def test_layout_of_both_sources(self):
        m = self.m
        want = {"version.dat", "2301/checkdownloadlist.dat", m["archive"]["url"]}
        want |= {p["url"] for p in m["parts"]}
        self.assertEqual(m["archive"]["url"], "2301/lumora.7z")
        self.assertEqual({p["dir"] for p in m["parts"]}, {2300, 2301})
        for source in ("main", "fallback"):
            with self.subTest(source=source):
                files = self.served(source)
                self.assertEqual(set(files), want)
                with open(files["version.dat"], "rb") as f:
                    self.assertEqual(f.read(), b"2301\r\n")
        main, fallback = self.served("main"), self.served("fallback")
        for rel in want:
            self.assertTrue(filecmp.cmp(main[rel], fallback[rel], shallow=False), rel)
            self.assertEqual(main[rel], os.path.join(self.out, m["sources"]["main"], rel))

    def test_part_list_lines_and_classes(self):
        self.assertTrue(self.listing.endswith(b"\r\n"))
        self.assertNotIn(b"\n", self.listing.replace(b"\r\n", b""))
        self.assertNotIn(b"\t", self.listing)
        names = [r["name"] for r in self.records]
        self.assertEqual(names.count("lumora.7z"), 1)
        parts = [n for n in names if n.startswith("data") or n.startswith("c3")]
        self.assertEqual(parts, [p["name"] for p in self.m["parts"]])
        self.assertEqual({p["name"][:2] for p in self.m["parts"]}, {"da", "c3"})
        # Fetched entries lie in the install folder itself.
        for r in self.records:
            if r["name"] == "lumora.7z" or r["name"] in parts:
                self.assertEqual(r["folder"], "")

    def test_part_list_matches_tree_and_served_files(self):
        expect = {("", "lumora.7z"): (self.m["archive"]["size"], self.m["archive"]["dir"])}
        for p in self.m["parts"]:
            expect[("", p["name"])] = (p["size"], p["dir"])
        for f in self.m["tree"]:
            folder, _, name = f["path"].rpartition("/")
            expect[(folder, name)] = (f["size"], 2301)
        got = {}
        for r in self.records:
            folder = partlist_reader.as_utf8(r["folder"]).lstrip("\\").replace("\\", "/")
            got[(folder, partlist_reader.as_utf8(r["name"]))] = (r["size"], r["dir"])
        self.assertEqual(got, expect)
        # The sizes are the files' own, and the tree's nesting reaches below the top folders.
        for f in self.m["tree"]:
            self.assertEqual(os.path.getsize(os.path.join(self.out, "tree", f["path"])),
                             f["size"])
        self.assertTrue(any(r["folder"].count("\\") >= 2 for r in self.records))

    def test_listed_hashes_equal_the_helpers_hash(self):
        paths = {}
        for r in self.records:
            folder = partlist_reader.as_utf8(r["folder"]).lstrip("\\").replace("\\", "/")
            name = partlist_reader.as_utf8(r["name"])
            if folder == "" and (name == "lumora.7z" or name[:4] == "data" or name[:2] == "c3"):
                path = os.path.join(self.main, str(r["dir"]), name)
            else:
                path = os.path.join(self.out, "tree", folder, name)
            paths[path] = r["hash"]
        helper = e2e_support.helper_hashes(list(paths))
        self.assertEqual(helper, paths)
        self.assertGreater(len(set(paths.values())), len(paths) // 2)

    def test_tree_has_the_shapes_that_matter(self):
        sizes = [f["size"] for f in self.m["tree"]]
        self.assertGreaterEqual(len(sizes), 100)
        for edge in (0, 1, 3, 65535, 65536, 65537):
            self.assertIn(edge, sizes)
        self.assertGreater(max(sizes), 256 * 1024)
        self.assertTrue(any(ord(c) > 127 for f in self.m["tree"] for c in f["path"]))
        self.assertTrue(any(ord(c) > 127 for d in self.m["folders"] for c in d))
        for f in self.m["tree"]:
            self.assertIsNone(package.fetched_class(f["path"].rpartition("/")[2]), f["path"])

    def test_archive_gives_back_the_tree(self):
        out = e2e_support.scratch("extract")
        env = dict(os.environ, LC_ALL="C.UTF-8")
        archive = os.path.join(self.main, self.m["archive"]["url"])
        subprocess.run(["7z", "x", "-y", "-o" + out, archive], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        tree = os.path.join(self.out, "tree")
        walked = {}
        for top in (tree, out):
            entries = set()
            for d, dirs, names in os.walk(top):
                entries |= {os.path.relpath(os.path.join(d, n), top) + "/" for n in dirs}
                entries |= {os.path.relpath(os.path.join(d, n), top) for n in names}
            walked[top] = entries
        self.assertEqual(walked[tree], walked[out])
        self.assertIn("空文件夹/", walked[out])
        for rel in walked[tree]:
            if not rel.endswith("/"):
                self.assertTrue(filecmp.cmp(os.path.join(tree, rel), os.path.join(out, rel),
                                            shallow=False), rel)
        # The names are stored as Unicode in the archive, not as the build machine's bytes.
        listing = subprocess.run(["7z", "l", "-slt", archive], env=env, check=True,
                                 stdout=subprocess.PIPE).stdout.decode("utf-8")
        chinese = [f["path"] for f in self.m["tree"] if any(ord(c) > 127 for c in f["path"])]
        self.assertIn("Path = " + chinese[0], listing)

    def test_the_installers_adapter_unpacks_it(self):
        # rv7z under Wine, on a package whose tree also holds real Windows programs (7z packs
        # those with a branch filter).
        work = e2e_support.scratch("pkg-rv7z")
        tool = os.environ["RV_E2E_UNPACK"]
        m = package.make_package(os.path.join(work, "pkg"), files=60, tree_mb=1, parts=1,
                                 parts_mb=0.1, add=[tool + "=autoUpdate.exe",
                                                    tool + "=Bin/工具/helper.exe"])
        archive = os.path.join(work, "pkg", m["sources"]["main"], m["archive"]["url"])
        out = os.path.join(work, "out")
        os.makedirs(out)
        rc = subprocess.run([e2e_support.WINE_RUN, tool, e2e_support.windows_path(archive),
                             e2e_support.windows_path(out)], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        self.assertEqual(rc, 0)
        for f in m["tree"]:
            with self.subTest(path=f["path"]):
                self.assertTrue(filecmp.cmp(os.path.join(work, "pkg", "tree", f["path"]),
                                            os.path.join(out, f["path"]), shallow=False))
        self.assertTrue(os.path.isdir(os.path.join(out, "空文件夹")))

    def test_seed_decides_the_content(self):
        again = package.make_package(e2e_support.scratch("pkg-again"), seed=5, version="2301")
        other = package.make_package(e2e_support.scratch("pkg-other"), seed=6, version="2301")
        key = lambda m: ([(f["path"], f["hash"]) for f in m["tree"]],  # noqa: E731
                         [(p["name"], p["hash"]) for p in m["parts"]])
        self.assertEqual(key(again), key(self.m))
        self.assertNotEqual(key(other), key(self.m))

    def test_added_file_and_refused_names(self):
        work = e2e_support.scratch("pkg-add")
        exe = os.path.join(work, "updater.bin")
        with open(exe, "wb") as f:
            f.write(b"MZ" + bytes(5000))
        m = package.make_package(os.path.join(work, "out"), files=30, tree_mb=0.2, parts=2,
                                 parts_mb=0.1, add=[exe + "=autoUpdate.exe",
                                                    exe + "=Bin/工具/helper.exe"])
        paths = {f["path"] for f in m["tree"]}
        self.assertTrue({"autoUpdate.exe", "Bin/工具/helper.exe"} <= paths)
        with open(os.path.join(work, "out", "tree", "autoUpdate.exe"), "rb") as f:
            self.assertEqual(f.read(), b"MZ" + bytes(5000))
        self.assertEqual(os.stat(exe).st_nlink, 1)  # copied: the original keeps its times
        with open(os.path.join(base_dir(os.path.join(work, "out"), "main"), "2301",
                               "checkdownloadlist.dat"), "rb") as f:
            records = partlist_reader.read(f.read())
        placed = {(partlist_reader.as_utf8(r["folder"]), r["name"]) for r in records}
        self.assertIn(("", "autoUpdate.exe"), placed)
        self.assertIn(("\\Bin\\工具", "helper.exe"), placed)
        for bad in ("data9.pak", "c3x", "lumora.7z"):
            with self.subTest(name=bad), self.assertRaises(ValueError):
                package.make_package(os.path.join(work, "bad"), files=20, tree_mb=0.1, parts=1,
                                     parts_mb=0.1, add=[exe + "=Bin/" + bad])
        for version in ("", "23 01", "../x", "v\r\n", "版本", "9" * 65):
            with self.subTest(version=version), self.assertRaises(ValueError):
                package.make_package(os.path.join(work, "bad"), version=version)

    def test_command_line(self):
        out = e2e_support.scratch("pkg-cli")
        subprocess.run([sys.executable, os.path.join(SERVERS, "package.py"), out, "--seed", "3",
                        "--version", "2402", "--files", "40", "--tree-mb", "0.5", "--parts", "3",
                        "--parts-mb", "0.2"], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(out, "package.json"), encoding="utf-8") as f:
            m = json.load(f)
        self.assertEqual(m["version"], "2402")
        self.assertEqual(len(m["tree"]), 40)
        self.assertEqual(len(m["parts"]), 3)
        self.assertEqual(m["archive"]["url"], "2402/lumora.7z")
        self.assertTrue(os.path.exists(os.path.join(base_dir(out, "fallback"),
                                                    "2402", "checkdownloadlist.dat")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
