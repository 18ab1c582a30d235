#!/usr/bin/env python3
"""Makes a game package for the test CDN: a seeded game tree, its "lumora.7z", the part files,
the part list "checkdownloadlist.dat" and "version.dat", laid out as the installer fetches them.

  package.py OUT [--profile small|demo|bench] [--seed N] [--version TEXT] [--files N]
                 [--tree-mb MB] [--parts N] [--parts-mb MB] [--level 0-9] [--add SRC=REL]...

Profiles (the other options override their figures): small 120 files in a 3 MB tree, 6 parts
of 1 MB in all (under a second); demo 300 files, 150 MB, 24 parts, 50 MB (about 5 s); bench 300
files, 1 GiB, 150 parts, 500 MB (about 30 s). Large files are incompressible, so the archive is
about as large as the tree; --level is 7z's LZMA2 level (default 1). --add copies a file into
the tree (e.g. autoUpdate.exe at the top, for Play).

OUT (emptied first) receives:
  tree/           the game tree packed into the archive (what extraction must produce)
  cdn/main/       the main source's document root
  cdn/fallback/   the fallback source's document root (hard links to the main one's files)
  package.json    the manifest (below)
Under each document root, with BASE = /lumora/lumoragfg/ (the configured bases end there):
  BASE version.dat                     the version text and CR LF
  BASE VERSION/checkdownloadlist.dat   the part list
  BASE DIR/lumora.7z                   the archive, DIR its folder number (the version's)
  BASE DIR/NAME                        each part file ("data..." and "c3..."); parts alternate
                                       between the version's folder and the one before it
The part files are installed into the install folder itself, beside the archive's tree.

The part list is UTF-8 text with CR LF line ends: the archive and the parts at depth 0, then
the tree's files under folder lines ("\\NAME", one leading space per level below the top),
each entry "name[info][size][hash][folder number]" with the hash as 8 upper-case hex digits.
UTF-8 keeps '[', ']' and '\\' out of the bytes of Chinese names, so the bracket parse holds;
no tree file name begins with "data" or "c3" or is "lumora.7z", so only the real archive and
parts are fetched. Hashes are the block hash of helpers/FileHash (blockhash.py).

package.json: {"version", "base_path", "archive": {"url", "size", "hash", "dir"},
"parts": [{"name", "url", "size", "hash", "dir"}...], "part_list": {"url", "size"},
"version_file": {"url", "body"}, "tree": [{"path", "size", "hash"}...] (paths with '/'),
"folders": [...], "installed": every file the install leaves from the package (tree and parts),
"sources": {"main", "fallback"} (each source's base folder, relative to OUT), "seed",
"profile"}. Every "url" is relative to a base, so OUT/sources[s]/url is the served file.

Python: make_package(out, **options) returns the manifest dict; load_manifest(out) reads it.
"""
import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blockhash  # noqa: E402
from launch import fresh_dir  # noqa: E402

BASE_PATH = "/lumora/lumoragfg/"
ARCHIVE = "lumora.7z"
PART_LIST = "checkdownloadlist.dat"
VERSION_FILE = "version.dat"
MB = 1 << 20

PROFILES = {
    # files, tree MB, parts, parts MB
    "small": dict(files=120, tree_mb=3, parts=6, parts_mb=1),
    "demo": dict(files=300, tree_mb=150, parts=24, parts_mb=50),
    "bench": dict(files=300, tree_mb=1024, parts=150, parts_mb=500),
}

# Names of the generated tree: Chinese and ASCII, none in a fetched name class.
TOP_FOLDERS = ["Bin", "资源", "地图", "音效", "界面", "Config", "脚本", "Movies", "字体", "Logs"]
SUB_FOLDERS = ["角色", "场景", "特效", "common", "高清", "lod0", "新建文件夹", "x64", "模型", "贴图"]
STEMS = ["角色", "武器", "技能", "npc", "skill", "地图块", "ui_main", "图标", "sound", "背景音乐",
         "readme", "配置", "shader", "terrain", "物品", "任务", "font", "patch", "怪物", "对话"]
EXTS = [".pak", ".txt", ".ini", ".lua", ".xml", ".bin", ".dds", ".ogg", ".json", ""]
# Sizes that sit on the block hash's boundaries: every tree has them.
EDGE_SIZES = [0, 0, 1, 2, 3, 4, 5, 65535, 65536, 65537, 65539, 131072, 131075]
FIXED_MTIME = 1767225600  # 2026-01-01: a seed gives the same archive


def fetched_class(name):
    """The installer's name classes: 'archive', 'part' or None (never fetched)."""
    if name == ARCHIVE:
        return "archive"
    if name.startswith("data") or name.startswith("c3"):
        return "part"
    return None


class Content:
    """Seeded file bodies: text that compresses, or bytes that do not."""

    def __init__(self, rng):
        self.rng = rng

    def write(self, path, size, compressible):
        with open(path, "wb") as f:
            left = size
            if compressible:
                words = ("任务 npc 对话 %d quest item 物品 level=%d\r\n"
                         % (self.rng.randrange(1000), self.rng.randrange(99))).encode()
                chunk = words * (MB // len(words) + 1)
                while left:
                    n = min(left, len(chunk))
                    f.write(chunk[:n])
                    left -= n
            while left:
                n = min(left, 4 * MB)
                f.write(self.rng.randbytes(n))
                left -= n


def plan_tree(rng, files, tree_bytes):
    """[(relative path with '/', size, compressible)] and the folder list."""
    if files < len(EDGE_SIZES) + 1:
        raise ValueError("a tree has at least %d files" % (len(EDGE_SIZES) + 1))
    folders = []
    for top in rng.sample(TOP_FOLDERS, min(len(TOP_FOLDERS), 6 + files // 100)):
        folders.append(top)
        for sub in rng.sample(SUB_FOLDERS, rng.randrange(0, 4)):
            folders.append(top + "/" + sub)
            if rng.random() < 0.4:
                folders.append(top + "/" + sub + "/" + rng.choice(SUB_FOLDERS) + "二")
    folders.append("空文件夹")  # an empty folder travels in the archive too
    dirs = [""] + [d for d in folders if d != "空文件夹"]

    sizes = list(EDGE_SIZES)
    large = max(1, files // 40)
    small_count = max(0, files - len(sizes) - large)
    small = [rng.choice((rng.randrange(0, 4096), rng.randrange(0, 200000)))
             for _ in range(small_count)]
    # The small files take at most half of the tree; the large ones carry the rest.
    room = max(0, tree_bytes // 2 - sum(sizes))
    total = sum(small)
    if total > room:
        small = [s * room // total for s in small]
    sizes += small
    rest = max(0, tree_bytes - sum(sizes))
    weights = [rng.uniform(0.5, 1.5) for _ in range(large)]
    big = [int(rest * w / sum(weights)) for w in weights]
    big[0] += rest - sum(big)
    sizes += big

    used = set()
    plan = []
    for size in sizes:
        while True:
            name = "%s_%03d%s" % (rng.choice(STEMS), rng.randrange(1000), rng.choice(EXTS))
            folder = rng.choice(dirs)
            path = folder + "/" + name if folder else name
            if path not in used and fetched_class(name) is None:
                break
        used.add(path)
        compressible = name.endswith((".txt", ".ini", ".lua", ".xml", ".json")) and size < 8 * MB
        plan.append((path, size, compressible))
    return plan, folders


def entry_line(depth, name, info, size, hash_, dir_):
    return "%s%s[%s][%d][%08X][%d]" % (" " * depth, name, info, size, hash_, dir_)


def part_list_text(archive, parts, tree, folders):
    """The list: fetched files at depth 0, then each folder with its files (depth by level)."""
    lines = [entry_line(0, ARCHIVE, "pkg", archive["size"], archive["hash"], archive["dir"])]
    lines += [entry_line(0, p["name"], "part", p["size"], p["hash"], p["dir"]) for p in parts]
    by_folder = {}
    for f in tree:
        folder, _, name = f["path"].rpartition("/")
        by_folder.setdefault(folder, []).append((name, f))
    for f_name, f in by_folder.get("", []):
        lines.append(entry_line(0, f_name, "0", f["size"], f["hash"], f["dir"]))
    for folder in sorted(set(folders) | {k for k in by_folder if k}, key=lambda d: d.split("/")):
        levels = folder.split("/")
        lines.append(" " * (len(levels) - 1) + "\\" + levels[-1])
        for name, f in by_folder.get(folder, []):
            lines.append(entry_line(len(levels), name, "0", f["size"], f["hash"], f["dir"]))
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def run_7z(tree, archive, level):
    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")  # names as UTF-8, stored as Unicode
    cmd = ["7z", "a", "-t7z", "-m0=lzma2", "-mx=%d" % level, "-mmt=on", "-bd", "-y", archive, "."]
    proc = subprocess.run(cmd, cwd=tree, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if proc.returncode != 0:
        raise RuntimeError("7z failed:\n" + proc.stdout.decode(errors="replace"))


def link_or_copy(src, dst):
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    try:
        os.link(src, dst)
    except OSError:
        shutil.copyfile(src, dst)


def make_package(out, profile="small", seed=1, version="2301", files=None, tree_mb=None,
                 parts=None, parts_mb=None, level=1, add=(), log=None):
    """Generates the package into out (emptied first) and returns its manifest."""
    if not re.fullmatch(r"[A-Za-z0-9._-]{1,64}", version):
        raise ValueError("a version is 1 to 64 ASCII letters, digits, '.', '-' or '_'")
    opts = dict(PROFILES[profile])
    for key, value in (("files", files), ("tree_mb", tree_mb), ("parts", parts),
                       ("parts_mb", parts_mb)):
        if value is not None:
            opts[key] = value
    say = log or (lambda text: None)
    rng = random.Random(seed)
    content = Content(rng)
    dir_now = int(version) if version.isdigit() else 1
    out = fresh_dir(out)
    tree_dir = os.path.join(out, "tree")
    main = os.path.join(out, "cdn", "main") + BASE_PATH
    os.makedirs(tree_dir)
    os.makedirs(main)

    say("tree: %d files, %g MB" % (opts["files"], opts["tree_mb"]))
    plan, folders = plan_tree(rng, opts["files"], int(opts["tree_mb"] * MB))
    for folder in folders:
        os.makedirs(os.path.join(tree_dir, folder), exist_ok=True)
    tree = []
    for path, size, compressible in plan:
        full = os.path.join(tree_dir, path)
        content.write(full, size, compressible)
        tree.append({"path": path, "size": size, "dir": dir_now})
    for spec in add:
        src, _, rel = spec.partition("=")
        rel = rel.replace("\\", "/").strip("/")
        if fetched_class(rel.rpartition("/")[2]):
            raise ValueError("an added file may not carry a fetched name: " + rel)
        os.makedirs(os.path.dirname(os.path.join(tree_dir, rel)), exist_ok=True)
        shutil.copyfile(src, os.path.join(tree_dir, rel))  # a copy: its times are set below
        tree = [f for f in tree if f["path"] != rel]
        tree.append({"path": rel, "size": os.path.getsize(os.path.join(tree_dir, rel)),
                     "dir": dir_now})
        if "/" in rel:
            folder = rel.rpartition("/")[0]
            levels = folder.split("/")
            for i in range(len(levels)):
                if "/".join(levels[:i + 1]) not in folders:
                    folders.append("/".join(levels[:i + 1]))
    for f in tree:
        f["hash"] = blockhash.file_hash(os.path.join(tree_dir, f["path"]))
    for root, dirs, names in os.walk(tree_dir):
        for n in dirs + names:
            os.utime(os.path.join(root, n), (FIXED_MTIME, FIXED_MTIME))

    say("archive (7z -mx=%d)" % level)
    archive_path = os.path.join(main, str(dir_now), ARCHIVE)
    os.makedirs(os.path.dirname(archive_path))
    run_7z(tree_dir, archive_path, level)
    archive = {"url": "%d/%s" % (dir_now, ARCHIVE), "size": os.path.getsize(archive_path),
               "hash": blockhash.file_hash(archive_path), "dir": dir_now}

    say("parts: %d files, %g MB" % (opts["parts"], opts["parts_mb"]))
    part_recs = []
    count = opts["parts"]
    total = int(opts["parts_mb"] * MB)
    weights = [rng.uniform(0.3, 1.7) for _ in range(count)]
    for i in range(count):
        name = ("data%03d.pak" % (i // 2 + 1)) if i % 2 == 0 else ("c3_%03d.dat" % (i // 2 + 1))
        dir_ = dir_now if i % 4 < 2 else dir_now - 1
        size = max(1, int(total * weights[i] / sum(weights)))
        path = os.path.join(main, str(dir_), name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        content.write(path, size, False)
        part_recs.append({"name": name, "url": "%d/%s" % (dir_, name), "size": size,
                          "hash": blockhash.file_hash(path), "dir": dir_})

    listing = part_list_text(archive, part_recs, tree, folders)
    list_path = os.path.join(main, version, PART_LIST)
    os.makedirs(os.path.dirname(list_path), exist_ok=True)
    with open(list_path, "wb") as f:
        f.write(listing)
    body = version + "\r\n"
    with open(os.path.join(main, VERSION_FILE), "wb") as f:
        f.write(body.encode("ascii"))

    # The fallback source holds the same files.
    fallback = os.path.join(out, "cdn", "fallback") + BASE_PATH
    for root, _, names in os.walk(main):
        for n in names:
            src = os.path.join(root, n)
            link_or_copy(src, os.path.join(fallback, os.path.relpath(src, main)))

    manifest = {
        "version": version, "base_path": BASE_PATH, "seed": seed, "profile": profile,
        "archive": archive, "parts": part_recs,
        "part_list": {"url": "%s/%s" % (version, PART_LIST), "size": len(listing)},
        "version_file": {"url": VERSION_FILE, "body": body},
        "tree": [{"path": f["path"], "size": f["size"], "hash": f["hash"]} for f in tree],
        "folders": sorted(folders),
        "installed": sorted([f["path"] for f in tree] + [p["name"] for p in part_recs]),
        "sources": {s: "cdn/%s%s" % (s, BASE_PATH.rstrip("/")) for s in ("main", "fallback")},
    }
    with open(os.path.join(out, "package.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)
    say("package: archive %d bytes, parts %d bytes" %
        (archive["size"], sum(p["size"] for p in part_recs)))
    return manifest


def load_manifest(out):
    with open(os.path.join(out, "package.json"), encoding="utf-8") as f:
        return json.load(f)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("out")
    p.add_argument("--profile", choices=sorted(PROFILES), default="small")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--version", default="2301")
    p.add_argument("--files", type=int)
    p.add_argument("--tree-mb", type=float)
    p.add_argument("--parts", type=int)
    p.add_argument("--parts-mb", type=float)
    p.add_argument("--level", type=int, default=1, help="7z compression level (default 1)")
    p.add_argument("--add", action="append", default=[], metavar="SRC=REL",
                   help="put the file SRC into the tree at REL (e.g. a test autoUpdate.exe)")
    a = p.parse_args()
    make_package(a.out, a.profile, a.seed, a.version, a.files, a.tree_mb, a.parts, a.parts_mb,
                 a.level, a.add, log=lambda text: print("package:", text, flush=True))


if __name__ == "__main__":
    main()
