#!/usr/bin/env python3
"""Makes the archives the extraction tests read, with Debian's own archivers, into a folder
of the build tree: source trees, archives of them in every format and method the adapter
must read, RAR and RAR5 samples from libarchive's test data with reference trees unpacked
by bsdtar, and hostile, encrypted, damaged, truncated and non-archive files.

usage: make_fixtures.py OUT_DIR LIBARCHIVE_TESTDATA_DIR
"""
import binascii
import os
import random
import shutil
import subprocess
import sys

TOOL_ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
BASE_TIME = 1600000000  # whole even seconds: every format keeps them exactly


def run(args, cwd=None):
    subprocess.run(args, cwd=cwd, env=TOOL_ENV, check=True, stdout=subprocess.DEVNULL)


def write(path, data, mtime):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (mtime, mtime))


def words(rng, size):
    vocab = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(500)]
    out, n = [], 0
    while n < size:
        w = rng.choice(vocab)
        out.append(w)
        n += len(w) + 1
    return " ".join(out).encode()[:size]


def make_tree(root, with_empty_dir=True, encoding="utf-8"):
    """The tree every format packs: Chinese names, an empty file and folder, a read-only
    file, data larger than one write buffer and one progress step. The names are stored on
    disk in the given encoding."""
    rng = random.Random(7)
    root = os.fsencode(root)
    files = [
        ("readme.txt", words(rng, 10000)),
        ("data/level1.bin", rng.randbytes(300000)),
        ("data/空文件.txt", b""),
        ("中文目录/说明文档.txt", "安装说明：解压后运行。\r\n".encode("gbk") * 200),
        ("中文目录/子目录/big.dat", words(rng, 3500000)),
        ("bin/tool.exe", bytes(b"\x55\x8b\xec\xe8" + rng.randbytes(4) + b"\xc3\x90") * 6000),
        ("readonly.txt", b"do not change\r\n"),
    ]
    for i, (name, data) in enumerate(files):
        write(os.path.join(root, name.encode(encoding)), data, BASE_TIME + 2 * i)
    os.chmod(os.path.join(root, b"readonly.txt"), 0o444)
    if with_empty_dir:
        os.makedirs(os.path.join(root, b"emptydir"), exist_ok=True)
    for dirpath, dirnames, _ in os.walk(root, topdown=False):
        for d in dirnames:
            os.utime(os.path.join(dirpath, d), (BASE_TIME, BASE_TIME))


def uudecode(src, dst):
    out, started = bytearray(), False
    with open(src, "rb") as f:
        for line in f:
            if not started:
                started = line.startswith(b"begin ")
                continue
            if line.strip() == b"end":
                break
            if not line.strip():
                continue
            try:
                out += binascii.a2b_uu(line)
            except binascii.Error:  # padding past the encoded length
                length = ((line[0] - 32) & 63)
                out += binascii.a2b_uu(line[: 1 + (length * 4 + 2) // 3])
    with open(dst, "wb") as f:
        f.write(out)


def flip_byte(path, offset):
    with open(path, "r+b") as f:
        f.seek(offset)
        b = f.read(1)
        f.seek(offset)
        f.write(bytes([b[0] ^ 0x5A]))


def rar4_blocks(data):
    """(offset, type) of every block after the marker of a RAR 4 archive."""
    blocks, at = [], 7
    while at + 7 <= len(data):
        kind, flags, size = data[at + 2], int.from_bytes(data[at + 3:at + 5], "little"), \
            int.from_bytes(data[at + 5:at + 7], "little")
        add = int.from_bytes(data[at + 7:at + 11], "little") if flags & 0x8000 else 0
        blocks.append((at, kind))
        at += size + add
    return blocks


def vint(data, at):
    value, shift = 0, 0
    while True:
        b = data[at]
        value |= (b & 0x7F) << shift
        at, shift = at + 1, shift + 7
        if not b & 0x80:
            return value, at


def rar5_blocks(data):
    """(offset, type, header start, header end) of every block after the RAR 5 signature."""
    blocks, at = [], 8
    while at + 4 < len(data):
        size, start = vint(data, at + 4)
        kind, p = vint(data, start)
        flags, p = vint(data, p)
        if flags & 1:
            _, p = vint(data, p)
        extra = vint(data, p)[0] if flags & 2 else 0
        blocks.append((at, kind, start, start + size))
        at = start + size + extra
    return blocks


def rar5_grow_first_file(src, dst):
    """Copies a RAR 5 archive with its first file's unpacked size one byte larger than its
    data, the header checksum made right: a header that promises more than the data holds."""
    data = bytearray(open(src, "rb").read())
    at, kind, start, end = next(b for b in rar5_blocks(data) if b[1] == 2)
    _, p = vint(data, start)  # type
    flags, p = vint(data, p)
    if flags & 1:
        _, p = vint(data, p)
    if flags & 2:
        _, p = vint(data, p)
    _, p = vint(data, p)  # file flags
    assert data[p] & 0x7F < 0x7F, "room in the unpacked size's lowest digit"
    data[p] += 1
    data[at:at + 4] = binascii.crc32(data[at + 4:end]).to_bytes(4, "little")
    open(dst, "wb").write(data)


def packed_sizes(archive):
    sizes = []
    out = subprocess.run(["7z", "l", "-slt", archive], env=TOOL_ENV, check=True,
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Packed Size = ") and line[14:].strip():
            sizes.append(int(line[14:]))
    return sizes


def main():
    out, testdata = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    src = os.path.join(out, "src")
    tree, cabtree = os.path.join(src, "tree"), os.path.join(src, "cabtree")
    make_tree(tree)
    make_tree(cabtree, with_empty_dir=False)  # a cabinet holds files only
    # Info-ZIP stores names as the bytes it finds, unmarked, as on a Chinese Windows: GBK.
    gbktree = os.path.join(out, "gbktree")
    make_tree(gbktree, encoding="gbk")
    arc = os.path.join(out, "arc")
    os.makedirs(arc)

    def a7z(name, *opts, source=tree):
        run(["7z", "a", "-t7z", *opts, os.path.join(arc, name), "."], cwd=source)

    a7z("lzma_solid.7z", "-m0=LZMA", "-ms=on")
    a7z("lzma2_nonsolid.7z", "-m0=LZMA2", "-ms=off")
    a7z("ppmd.7z", "-m0=PPMd")
    a7z("bcj_lzma2.7z", "-mf=BCJ", "-m0=LZMA2")
    a7z("中文包.7z", "-m0=LZMA2")
    run(["7z", "a", "-tzip", os.path.join(arc, "7zip.zip"), "."], cwd=tree)
    run(["zip", "-q", "-r", os.path.join(arc, "infozip.zip"), "."], cwd=gbktree)
    cab_files = sorted(os.path.relpath(os.path.join(d, f), cabtree)
                       for d, _, fs in os.walk(cabtree) for f in fs)
    run(["gcab", "-c", "-z", os.path.join(arc, "gcab.cab"), *cab_files], cwd=cabtree)

    # RAR and RAR5 from libarchive's samples; bsdtar unpacks the reference trees.
    for name in ["rar_windows", "rar_binary_data", "rar5_win32", "rar5_multiple_files_solid",
                 "rar_unicode", "rar_encryption_data", "rar_noeof", "rar5_stored", "rar5_fileattr"]:
        uudecode(os.path.join(testdata, "test_read_format_%s.rar.uu" % name),
                 os.path.join(arc, name + ".rar"))
    for name in ["rar_windows", "rar_binary_data", "rar5_win32", "rar5_multiple_files_solid",
                 "rar_noeof"]:
        ref = os.path.join(src, name)
        os.makedirs(ref)
        run(["bsdtar", "-xf", os.path.join(arc, name + ".rar"), "-C", ref])
    uudecode(os.path.join(testdata, "test_read_format_7zip_empty_archive.7z.uu"),
             os.path.join(arc, "empty.7z"))

    # An item stored without a path.
    with open(os.path.join(tree, "readme.txt"), "rb") as f:
        subprocess.run(["7z", "a", "-si", os.path.join(arc, "content.7z")], stdin=f,
                       env=TOOL_ENV, check=True, stdout=subprocess.DEVNULL)

    # Hostile archives: a harmless first item, then one that must be refused.
    hostile = os.path.join(src, "hostile")
    write(os.path.join(hostile, "ok.txt"), b"harmless\n", BASE_TIME)
    write(os.path.join(hostile, "bad.txt"), b"must stay inside\n", BASE_TIME)
    os.symlink("ok.txt", os.path.join(hostile, "link"))
    for name, fmt, new_name in [("climb.7z", "7z", "../climb.txt"),
                                ("climb_mid.zip", "zip", "sub/../../climb.txt"),
                                ("absolute.zip", "zip", "/rv-absolute.txt"),
                                ("backslash_root.7z", "7z", "\\rv-absolute.txt"),
                                ("drive.7z", "7z", "C:\\rv-drive.txt"),
                                ("stream.zip", "zip", "ok.txt:hidden"),
                                ("device.7z", "7z", "sub/con.txt"),
                                ("trailing_dot.7z", "7z", "sub/.. /climb.txt")]:
        path = os.path.join(arc, name)
        run(["7z", "a", "-t" + fmt, path, "ok.txt", "bad.txt"], cwd=hostile)
        run(["7z", "rn", path, "bad.txt", new_name])
    for fmt, ext in [("7zip", "7z"), ("zip", "zip")]:
        run(["bsdtar", "-cf", os.path.join(arc, "symlink." + ext), "--format", fmt, "ok.txt",
             "link"], cwd=hostile)

    # Encrypted data, encrypted headers.
    run(["7z", "a", "-pSECRET", os.path.join(arc, "enc_data.7z"), "ok.txt"], cwd=hostile)
    run(["7z", "a", "-pSECRET", "-mhe=on", os.path.join(arc, "enc_header.7z"), "ok.txt"],
        cwd=hostile)
    run(["zip", "-q", "-P", "secret", os.path.join(arc, "enc.zip"), "ok.txt"], cwd=hostile)

    # Damaged: three items, a byte of the second one's data flipped.
    three = os.path.join(src, "three")
    rng = random.Random(11)
    for i in range(1, 4):
        write(os.path.join(three, "a%d.bin" % i), (b"item%d-" % i) * 5000 + rng.randbytes(30000),
              BASE_TIME)
    names = ["a1.bin", "a2.bin", "a3.bin"]
    run(["7z", "a", "-t7z", "-m0=Copy", "-ms=off", os.path.join(arc, "damaged_copy.7z"), *names],
        cwd=three)
    with open(os.path.join(arc, "damaged_copy.7z"), "rb") as f:
        flip_byte(os.path.join(arc, "damaged_copy.7z"), f.read().index(b"item2-") + 9000)
    path = os.path.join(arc, "damaged_lzma.7z")
    run(["7z", "a", "-t7z", "-m0=LZMA2", "-ms=off", path, *names], cwd=three)
    sizes = packed_sizes(path)
    flip_byte(path, 32 + sizes[0] + sizes[1] // 2)
    path = os.path.join(arc, "damaged_stored.zip")
    run(["zip", "-q", "-0", path, *names], cwd=three)
    with open(path, "rb") as f:
        flip_byte(path, f.read().index(b"item2-") + 9000)

    # Data libarchive cannot decode: Deflate64. In a ZIP the first pass can tell (all items, or
    # a stored item before it); in a 7z only the extraction finds out.
    run(["7z", "a", "-tzip", "-mm=Deflate64", os.path.join(arc, "deflate64.zip"), *names], cwd=three)
    path = os.path.join(arc, "mixed_deflate64.zip")
    run(["7z", "a", "-tzip", "-mm=Copy", path, "a1.bin"], cwd=three)
    run(["7z", "a", "-tzip", "-mm=Deflate64", path, "a2.bin", "a3.bin"], cwd=three)
    run(["7z", "a", "-t7z", "-m0=Deflate64", "-ms=off", os.path.join(arc, "deflate64.7z"), *names],
        cwd=three)

    # Truncated copies: cut short anywhere; where the RAR readers see a clean end, inside the
    # header of a later file block; a ZIP without its central directory.
    def cut(name, src, where):
        with open(os.path.join(arc, src), "rb") as f:
            data = f.read()
        with open(os.path.join(arc, name), "wb") as f:
            f.write(data[:where(data)])
    cut("truncated.7z", "lzma2_nonsolid.7z", lambda d: int(len(d) * 0.6))
    cut("truncated.zip", "infozip.zip", lambda d: int(len(d) * 0.6))
    cut("truncated.rar", "rar_binary_data.rar", lambda d: len(d) // 2)
    cut("truncated_at_block.rar", "rar_windows.rar",
        lambda d: [b[0] for b in rar4_blocks(d) if b[1] == 0x74][1] + 3)
    cut("truncated_at_block_rar5.rar", "rar5_win32.rar",
        lambda d: [b[0] for b in rar5_blocks(d) if b[1] == 2][2] + 5)
    cut("truncated_in_directory.zip", "infozip.zip", lambda d: d.rindex(b"PK\x01\x02"))
    rar5_grow_first_file(os.path.join(arc, "rar5_stored.rar"), os.path.join(arc, "short_item_rar5.rar"))

    # Files that are no archive.
    write(os.path.join(arc, "not_archive.7z"), words(random.Random(3), 5000), BASE_TIME)
    write(os.path.join(arc, "zero.7z"), b"", BASE_TIME)


if __name__ == "__main__":
    main()
