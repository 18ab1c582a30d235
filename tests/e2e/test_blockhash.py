#!/usr/bin/env python3
"""The tools' block hash (blockhash.py, native and pure Python) equals helpers/FileHash run under
Wine on sizes around the 64 KiB blocks, on bytes with the sign bit set, and beyond 2 GiB."""
import os
import random
import unittest

import e2e_support
import blockhash

BLOCK = 65536
SIZES = [0, 1, 2, 3, 4, 5, 7, 8, BLOCK - 4, BLOCK - 3, BLOCK - 1, BLOCK, BLOCK + 1, BLOCK + 2,
         BLOCK + 3, BLOCK + 4, 2 * BLOCK - 1, 2 * BLOCK, 2 * BLOCK + 3, 3 * BLOCK + 5,
         1000003]
# Known values of the algorithm: (content, hash).
KNOWN = [(b"", 0), (b"abc", 0xD2BE198A), (b"abcd", 0xDAD8B8DB), (b"a", 0x115EA782),
         (b"\xff", 0), (bytes(BLOCK), 0x0B04DB6C), (bytes(BLOCK + 1), 0x150EBEAD),
         ((b"abc" * 43692)[:131075], 0xF00A60AC)]


class BlockHashTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = e2e_support.scratch("files")
        rng = random.Random(7)
        cls.files = []
        for size in SIZES:
            for kind in ("high", "mixed"):
                # "high": every byte >= 0x80, so the tails' signed bytes matter.
                data = bytes(b | 0x80 for b in rng.randbytes(size)) if kind == "high" \
                    else rng.randbytes(size)
                path = os.path.join(cls.dir, "%s_%d.bin" % (kind, size))
                with open(path, "wb") as f:
                    f.write(data)
                cls.files.append(path)
        cls.chinese = os.path.join(cls.dir, "角色资源_1.pak")
        with open(cls.chinese, "wb") as f:
            f.write(rng.randbytes(BLOCK + 3))
        cls.files.append(cls.chinese)
        cls.helper = e2e_support.helper_hashes(cls.files)

    def test_known_values(self):
        self.assertIsNotNone(blockhash.native(), "no native build of SuperFastHash")
        for data, want in KNOWN:
            with self.subTest(size=len(data)):
                self.assertEqual(blockhash.bytes_hash(data), want)
                self.assertEqual(blockhash.bytes_hash(data, blockhash.superfasthash_py), want)

    def test_native_and_python_equal_the_helper(self):
        for path in self.files:
            with self.subTest(file=os.path.basename(path)):
                self.assertEqual(blockhash.file_hash(path), self.helper[path])
                self.assertEqual(blockhash.file_hash(path, blockhash.superfasthash_py),
                                 self.helper[path])

    def test_distinct_contents_give_distinct_hashes(self):
        # A hash that ignored the tail or the seed would collide on these.
        values = [self.helper[p] for p in self.files if os.path.getsize(p) > 1]
        self.assertEqual(len(values), len(set(values)))

    def test_beyond_2_gib(self):
        # Sparse: 2 GiB + 3 bytes, a few bytes set in the first block, the middle and the tail.
        path = os.path.join(self.dir, "big.bin")
        size = (1 << 31) + 3
        with open(path, "wb") as f:
            f.truncate(size)
            for at in (5, 1 << 30, size - 2):
                f.seek(at)
                f.write(b"\x9c")
        try:
            want = e2e_support.helper_hashes([path])[path]
            self.assertEqual(blockhash.file_hash(path), want)
            self.assertNotIn(want, (0, 0xFFFFFFFF))
        finally:
            os.remove(path)


if __name__ == "__main__":
    unittest.main(verbosity=2)
