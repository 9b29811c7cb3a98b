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
HERE=$(cd "$(dirname "$0")" && pwd)
WHAT=${2:-all}
BENCH=$BUILD/bin/qv_bench_restore
ROOT=$(mktemp -d "${QV_BENCH_DIR:-/dev/shm}/qvrestore-bench.XXXXXX")
trap 'rm -rf "$ROOT"' EXIT
echo "trees in $ROOT ($(df --output=fstype "$ROOT" | tail -1))"

now() { date +%s.%N; }

if [[ $WHAT == dir* || $WHAT == all ]]; then
  python3 "$HERE/small-tree.py" "$ROOT/src" 100000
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
  python3 "$HERE/schedule-sets.py" "$ROOT/base" $([[ $WHAT == schedule-distinct ]] && echo --distinct)
  sync
  for run in 1 2 3; do
    t0=$(now); find "$ROOT/base" -type f -printf '%T@ %p\n' >/dev/null; t1=$(now)
    echo "find run $run: $(python3 -c "print('%.3f s, %.0f files/s' % ($t1-$t0, 1000000/($t1-$t0)))")"
    t0=$(now); "$BENCH" schedule "$ROOT/base" "$ROOT/out" 2024-03-10 'BD*'; t1=$(now)
    echo "scan run $run: $(python3 -c "print('%.3f s, %.0f files/s' % ($t1-$t0, 1000000/($t1-$t0)))")"
  done
fi
