#!/usr/bin/env bash
# The window's measurements, on an X server (xvfb-run) with trees in /dev/shm.
#   bench/gui-bench.sh BUILD_DIR [startup|tree|gaps-file|gaps-dir|gaps-schedule|all]
# startup:       the program from exec until its window is painted (5 runs), no settings file.
# tree:          a zip of 100,000 members in 1,000 folders: its top level in the tree, beside
#                "7z l" and "unzip -l" on the same archive (5 runs each).
# gaps-file:     the longest gap of the window's event loop while a 1 GiB ".gze" is restored.
# gaps-dir:      ... while mode Directory restores 100,000 files of 1-8 KiB in 1,000 folders.
# gaps-schedule: ... while mode From schedule scans 10 sets x 100,000 distinct names
#                (1,000,000 candidates; the start question is answered No).
# Each gaps-* run is followed by the same run with Stop pressed one second in: the time from the
# press until the run has stopped (its summary asked for, or the scan ended).
set -euo pipefail
# One X server for all the measurements: the script runs itself under it.
if [[ -z ${QV_BENCH_ON_X:-} ]]; then
  QV_BENCH_ON_X=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
BUILD=$(cd "${1:?build folder}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
WHAT=${2:-all}
BENCH=$BUILD/bin/qv_bench_gui
ROOT=$(mktemp -d /dev/shm/qvrestore-guibench.XXXXXX)
trap 'rm -rf "$ROOT"' EXIT
export XDG_CONFIG_HOME=$ROOT/config
export QT_LOGGING_RULES="*.warning=false"
run() { QT_QPA_PLATFORM=xcb "$@"; }
now() { date +%s.%N; }

if [[ $WHAT == startup || $WHAT == all ]]; then
  for i in 1 2 3 4 5; do
    t0=$(now)
    out=$(run "$BENCH" startup)
    shown=$(sed -n 's/^shown \([0-9.]*\).*/\1/p' <<<"$out")
    echo "startup run $i: window painted $(python3 -c "print('%.0f' % (($shown - $t0) * 1000))") ms after exec" \
         "($(sed -n 's/.*(\(.*\))/\1/p' <<<"$out"))"
  done
fi

if [[ $WHAT == tree || $WHAT == all ]]; then
  python3 - "$ROOT/big.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for d in range(1000):
        for f in range(100):
            z.writestr("folder%04d/file%06d.txt" % (d, d * 100 + f), "x")
PY
  for i in 1 2 3 4 5; do
    t0=$(now); 7z l "$ROOT/big.zip" >/dev/null; t1=$(now); unzip -l "$ROOT/big.zip" >/dev/null; t2=$(now)
    python3 -c "print('peers run $i: 7z l %.3f s, unzip -l %.3f s' % ($t1 - $t0, $t2 - $t1))"
  done
  run "$BENCH" tree "$ROOT/big.zip"
  rm -f "$ROOT/big.zip"
fi

if [[ $WHAT == gaps-file || $WHAT == all ]]; then
  mkdir -p "$ROOT/src" "$ROOT/dst"
  printf 'bench password\n' > "$ROOT/pw"
  head -c 1G /dev/urandom > "$ROOT/big.bin"
  "$BUILD/bin/qvmkbackup" gze "$ROOT/big.bin" "$ROOT/src/big.bin.gze" --password-file "$ROOT/pw"
  rm -f "$ROOT/big.bin"
  run "$BENCH" gaps file "$ROOT/src/big.bin.gze" "$ROOT/dst" "$ROOT/pw"
  rm -rf "$ROOT/dst" && mkdir -p "$ROOT/dst"
  run "$BENCH" stop file "$ROOT/src/big.bin.gze" "$ROOT/dst" "$ROOT/pw"
  rm -rf "$ROOT/src" "$ROOT/dst"
fi

if [[ $WHAT == gaps-dir || $WHAT == all ]]; then
  python3 "$HERE/small-tree.py" "$ROOT/src" 100000
  run "$BENCH" gaps dir "$ROOT/src" "$ROOT/dst"
  diff -r "$ROOT/src" "$ROOT/dst" >/dev/null && echo "gaps-dir: target equals source"
  rm -rf "$ROOT/dst"
  run "$BENCH" stop dir "$ROOT/src" "$ROOT/dst"
  rm -rf "$ROOT/src" "$ROOT/dst"
fi

if [[ $WHAT == gaps-schedule || $WHAT == all ]]; then
  python3 "$HERE/schedule-sets.py" "$ROOT/base" --distinct
  run "$BENCH" gaps schedule "$ROOT/base" 2024-03-11
  run "$BENCH" stop schedule "$ROOT/base" 2024-03-11
fi
