#!/usr/bin/env python3
"""Makes the benchmark's package: a tree of game-like files (text, low-entropy tables,
already-compressed blobs; log-spread sizes) of at least 320 MiB, packed by 7-Zip into one
solid LZMA2 archive. Made once per build tree; kept while this script is unchanged.

usage: make_bench_archive.py OUT_DIR   (makes OUT_DIR/src and OUT_DIR/bench.7z)
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys

TARGET = 320 << 20


def text(rng, vocab, weights, size):
    out, n = [], 0
    while n < size:
        chunk = " ".join(rng.choices(vocab, cum_weights=weights, k=200000))
        out.append(chunk)
        n += len(chunk) + 1
    return "\n".join(out).encode()[:size]


def tables(rng, size):
    # Sixteen symbols, no long repeats: compresses about 2:1 and decodes literal by literal.
    return rng.randbytes(size).translate(bytes((b & 15) * 3 + 40 for b in range(256)))


def main():
    out = sys.argv[1]
    stamp = os.path.join(out, ".made")
    me = hashlib.sha256(open(__file__, "rb").read()).hexdigest()
    if os.path.exists(stamp) and open(stamp).read() == me:
        return
    shutil.rmtree(out, ignore_errors=True)
    src = os.path.join(out, "src")
    rng = random.Random(2024)
    vocab = ["".join(rng.choice("etaoinshrdlucmfwypvbgkjqxz") for _ in range(rng.randint(1, 11)))
             for _ in range(20000)]
    weights, acc = [], 0.0
    for i in range(len(vocab)):
        acc += 1.0 / (i + 1)  # Zipf-like word frequencies
        weights.append(acc)
    total, index = 0, 0
    while total < TARGET:
        size = int(2 ** rng.uniform(14, 24))  # 16 KiB to 16 MiB
        kind = rng.random()
        if kind < 0.6:
            data, ext = text(rng, vocab, weights, size), "txt"
        elif kind < 0.9:
            data, ext = tables(rng, size), "tbl"
        else:
            data, ext = rng.randbytes(size), "pak"
        folder = os.path.join(src, "区域%02d" % (index % 12), "sub%d" % (index % 5))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "资源%04d.%s" % (index, ext)), "wb") as f:
            f.write(data)
        total += size
        index += 1
    env = dict(os.environ, LC_ALL="C.UTF-8")
    subprocess.run(["7z", "a", "-t7z", "-m0=LZMA2", "-mx=5", "-ms=on", "-mmt=on",
                    os.path.join(out, "bench.7z"), "."], cwd=src, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    with open(stamp, "w") as f:
        f.write(me)


if __name__ == "__main__":
    main()
