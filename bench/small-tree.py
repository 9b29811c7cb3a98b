#!/usr/bin/env python3
# Writes the benchmarks' many-small-files tree: N files of 1-8 KiB in folders of 100, cut from a
# pool of text-like and random bytes, the same tree for the same N on every run.
#   small-tree.py ROOT N
import os, random, sys

root, n = sys.argv[1], int(sys.argv[2])
rnd = random.Random(1)
text = b" ".join(rnd.choice(b"restore backup folder archive member file copy".split()) for _ in range(8000))
pool = text[:16384] + os.urandom(16384)
for i in range(n):
    d = os.path.join(root, "d%04d" % (i // 100))
    if i % 100 == 0:
        os.makedirs(d)
    size = rnd.randint(1024, 8192)
    off = rnd.randint(0, len(pool) - size)
    with open(os.path.join(d, "f%06d.bin" % i), "wb") as fh:
        fh.write(pool[off:off + size])
