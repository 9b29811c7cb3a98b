#!/usr/bin/env bash
# Side-by-side runs of the restore engine against tar and find on trees in /dev/shm (or in the
# folder QV_BENCH_DIR names, e.g. one on disk).
#   bench/restore-bench.sh BUILD_DIR [dir|dir-replace|schedule|schedule-distinct|all]
# dir:      100,000 files of 1-8 KiB in 1,000 folders, restored by mode Directory, against
#           "tar -C src -cf - . | tar -C dst -xf -".
# dir-replace: the same tree restored into an empty folder (every file new), then once more into
#           that folder (every file replaces one), three rounds; no peer.
# schedule[-distinct]: 10 backup sets x 100,000 empty files (1,000 folders each), scanned by mode From
#           schedule, against "find BASE -type f -printf '%T@ %p\n'"; peak memory per candidate.
# The trees are made once per call and removed at the end.
set -euo pipefail
BUILD=${1:?build folder}
WHAT=${2:-all}
BENCH=$BUILD/bin/qv_bench_restore
ROOT=$(mktemp -d "${QV_BENCH_DIR:-/dev/shm}/qvrestore-bench.XXXXXX")
trap 'rm -rf "$ROOT"' EXIT
echo "trees in $ROOT ($(df --output=fstype "$ROOT" | tail -1))"

now() { date +%s.%N; }

if [[ $WHAT == dir* || $WHAT == all ]]; then
  python3 - "$ROOT/src" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(1)
blob = os.urandom(8192 * 4)
for d in range(1000):
    p = os.path.join(root, "d%04d" % d)
    os.makedirs(p)
    for f in range(100):
        n = rnd.randint(1024, 8192)
        off = rnd.randint(0, len(blob) - n)
        with open(os.path.join(p, "f%05d.bin" % (d * 100 + f)), "wb") as fh:
            fh.write(blob[off:off + n])
PY
  sync
  for run in 1 2 3; do
    if [[ $WHAT == dir-replace ]]; then
      rm -rf "$ROOT/dst" && sync
      echo -n "new files, run $run:      " && "$BENCH" dir "$ROOT/src" "$ROOT/dst"
      echo -n "replacing files, run $run: " && "$BENCH" dir "$ROOT/src" "$ROOT/dst"
      continue
    fi
    rm -rf "$ROOT/tar" && mkdir "$ROOT/tar"
    t0=$(now); tar -C "$ROOT/src" -cf - . | tar -C "$ROOT/tar" -xf -; t1=$(now)
    echo "tar run $run: $(python3 -c "print('%.3f s, %.0f files/s' % ($t1-$t0, 100000/($t1-$t0)))")"
    rm -rf "$ROOT/dst"
    "$BENCH" dir "$ROOT/src" "$ROOT/dst"
  done
  diff -r "$ROOT/src" "$ROOT/dst" >/dev/null && echo "dir: target equals source"
  rm -rf "$ROOT/src" "$ROOT/dst" "$ROOT/tar"
fi

# "schedule": every set holds the same 100,000 names (100,000 candidates);
# "schedule-distinct": names differ between sets (1,000,000 candidates, for the memory check).
if [[ $WHAT == schedule* || $WHAT == all ]]; then
  python3 - "$ROOT/base" "$WHAT" <<'PY'
import os, sys
root = sys.argv[1]
distinct = sys.argv[2] == "schedule-distinct"
day = 1710028800  # 2024-03-10 00:00 UTC
for s in range(10):
    for d in range(1000):
        p = os.path.join(root, "BD%02d" % s, "dir%04d" % d)
        os.makedirs(p)
        for f in range(100):
            name = os.path.join(p, "file%06d%s.txt" % (d * 100 + f, "-%d" % s if distinct else ""))
            os.close(os.open(name, os.O_CREAT | os.O_WRONLY, 0o644))
            t = day + s * 600 + f
            os.utime(name, (t, t))
PY
  sync
  for run in 1 2 3; do
    t0=$(now); find "$ROOT/base" -type f -printf '%T@ %p\n' >/dev/null; t1=$(now)
    echo "find run $run: $(python3 -c "print('%.3f s, %.0f files/s' % ($t1-$t0, 1000000/($t1-$t0)))")"
    t0=$(now); "$BENCH" schedule "$ROOT/base" "$ROOT/out" 2024-03-10 'BD*'; t1=$(now)
    echo "scan run $run: $(python3 -c "print('%.3f s, %.0f files/s' % ($t1-$t0, 1000000/($t1-$t0)))")"
  done
fi
