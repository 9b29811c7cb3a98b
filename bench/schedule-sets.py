#!/usr/bin/env python3
# Writes a schedule layout of 10 backup sets BD00..BD09, each 1,000 folders of 100 empty files, one
# set every 10 minutes from 2024-03-10 00:00 UTC. With --distinct every set has names of its own
# (1,000,000 candidates); without, all sets hold the same 100,000 names.
#   schedule-sets.py ROOT [--distinct]
import os, sys

root = sys.argv[1]
distinct = "--distinct" in sys.argv[2:]
day = 1710028800
for s in range(10):
    for d in range(1000):
        p = os.path.join(root, "BD%02d" % s, "dir%04d" % d)
        os.makedirs(p)
        for f in range(100):
            name = os.path.join(p, "file%06d%s.txt" % (d * 100 + f, "-%d" % s if distinct else ""))
            os.close(os.open(name, os.O_CREAT | os.O_WRONLY, 0o644))
            t = day + s * 600 + f
            os.utime(name, (t, t))
