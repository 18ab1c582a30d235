#!/usr/bin/env python3
"""The block-wise file hash of helpers/FileHash for the test tools on the build machine.

SuperFastHash itself comes from helpers/SuperFastHash.cpp, compiled natively once into a small
shared library (cached under the system's temporary folder by the source's digest) and called
through ctypes, one call per 64 KiB block; the block loop below mirrors HashFileStream. Without
a native compiler a pure-Python SuperFastHash takes over (about 1 s per MB: test trees only).
tests/e2e checks both against the helper itself, run under Wine.

  blockhash.py FILE...     prints "HASH<TAB>SIZE<TAB>FILE" per file, HASH as 8 hex digits
"""
import ctypes
import hashlib
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BLOCK = 65536
MASK = 0xFFFFFFFF

_WRAPPER = r'''
#include "helpers/FileHash.h"
extern "C" uint32_t rv_superfasthash(const char* data, int length, uint32_t start) {
  return SuperFastHash(data, length, start);
}
'''


def _signed_byte(b):
    return (b - 256 if b > 127 else b) & MASK


def superfasthash_py(data, start):
    """SuperFastHash of the bytes from the given starting value (0 for no bytes)."""
    n = len(data)
    if n < 1:
        return 0
    h = start & MASK
    groups = n >> 2
    for i in range(0, groups * 4, 4):
        h = (h + (data[i] | data[i + 1] << 8)) & MASK
        tmp = (((data[i + 2] | data[i + 3] << 8) << 11) ^ h) & MASK
        h = ((h << 16) & MASK) ^ tmp
        h = (h + (h >> 11)) & MASK
    i = groups * 4
    rest = n & 3
    if rest == 3:
        h = (h + (data[i] | data[i + 1] << 8)) & MASK
        h ^= (h << 16) & MASK
        h ^= (_signed_byte(data[i + 2]) << 18) & MASK
        h = (h + (h >> 11)) & MASK
    elif rest == 2:
        h = (h + (data[i] | data[i + 1] << 8)) & MASK
        h ^= (h << 11) & MASK
        h = (h + (h >> 17)) & MASK
    elif rest == 1:
        h = (h + _signed_byte(data[i])) & MASK
        h ^= (h << 10) & MASK
        h = (h + (h >> 1)) & MASK
    h ^= (h << 3) & MASK
    h = (h + (h >> 5)) & MASK
    h ^= (h << 4) & MASK
    h = (h + (h >> 17)) & MASK
    h ^= (h << 25) & MASK
    h = (h + (h >> 6)) & MASK
    return h


def _build_native():
    """Compiles the helper's SuperFastHash for this machine; None when that is not possible."""
    source = os.path.join(ROOT, "helpers", "SuperFastHash.cpp")
    header = os.path.join(ROOT, "helpers", "FileHash.h")
    digest = hashlib.sha256()
    for path in (source, header):
        with open(path, "rb") as f:
            digest.update(f.read())
    digest.update(_WRAPPER.encode())
    cache = os.path.join(tempfile.gettempdir(), "ravelin-blockhash-%d" % os.getuid())
    lib = os.path.join(cache, "sfh-%s.so" % digest.hexdigest()[:16])
    if not os.path.exists(lib):
        os.makedirs(cache, exist_ok=True)
        fd, tmp = tempfile.mkstemp(suffix=".so", dir=cache)
        os.close(fd)
        wrapper = tmp[:-3] + ".cpp"
        with open(wrapper, "w") as f:
            f.write(_WRAPPER)
        cmd = ["c++", "-O2", "-shared", "-fPIC", "-I", ROOT, source, wrapper, "-o", tmp]
        try:
            ok = subprocess.call(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0
        except OSError:
            ok = False
        os.remove(wrapper)
        if not ok:
            os.remove(tmp)
            return None
        os.replace(tmp, lib)  # atomic: parallel builds each make their own and one wins
    fn = ctypes.CDLL(lib).rv_superfasthash
    fn.argtypes = (ctypes.c_char_p, ctypes.c_int, ctypes.c_uint32)
    fn.restype = ctypes.c_uint32
    return fn


_native = None
_native_tried = False


def native():
    """The compiled SuperFastHash (bytes, count, start) -> hash, or None."""
    global _native, _native_tried
    if not _native_tried:
        _native_tried = True
        if os.environ.get("RV_BLOCKHASH_PURE") != "1":
            _native = _build_native()
    return _native


def superfasthash(data, start):
    fn = native()
    if fn is None:
        return superfasthash_py(data, start)
    return fn(bytes(data), len(data), start & MASK) if data else 0


def hash_stream(f, size, sfh=None):
    """The hash of the size bytes that f yields, as helpers/FileHash's HashFileStream makes it:
    seeded with the low 32 bits of the size, then every whole 64 KiB block, then the tail."""
    sfh = sfh or superfasthash
    h = size & MASK
    for _ in range(size // BLOCK):
        block = f.read(BLOCK)
        if len(block) != BLOCK:
            raise IOError("file shorter than its size")
        h = sfh(block, h)
    tail = size % BLOCK
    if tail == 0:
        return h
    data = f.read(tail)
    if len(data) != tail:
        raise IOError("file shorter than its size")
    return sfh(data, h)


def file_hash(path, sfh=None):
    with open(path, "rb") as f:
        return hash_stream(f, os.fstat(f.fileno()).st_size, sfh)


def bytes_hash(data, sfh=None):
    import io
    return hash_stream(io.BytesIO(data), len(data), sfh)


if __name__ == "__main__":
    for name in sys.argv[1:]:
        print("%08X\t%d\t%s" % (file_hash(name), os.path.getsize(name), name))
