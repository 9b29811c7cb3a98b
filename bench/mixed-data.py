#!/usr/bin/env python3
# Writes the benchmarks' large test file: MIB pieces of 1 MiB, two of every three text-like (lines of
# a few words, repeated, compressing as documents do) and every third random (as media files).
#   mixed-data.py PATH MIB
import os, random, sys

path, mib = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7)
words = b"restore backup folder archive member password schedule target file copy ".split()
with open(path, "wb") as f:
    for i in range(mib):
        if i % 3 == 2:
            f.write(os.urandom(1 << 20))
        else:
            line = b" ".join(rnd.choice(words) for _ in range(12)) + b"\n"
            block = bytearray()
            while len(block) < (1 << 20):
                block += line
                if rnd.random() < 0.2:
                    line = b" ".join(rnd.choice(words) for _ in range(12)) + b" %d\n" % rnd.getrandbits(32)
            f.write(block[: 1 << 20])
