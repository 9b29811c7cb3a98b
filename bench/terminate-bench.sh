#!/usr/bin/env bash
# How long qvterminate takes when no backup program runs (it must end at once, so that a script can call
# it before every restore): the mean of RUNS runs, beside /bin/true for the cost of starting a process.
#   bench/terminate-bench.sh BUILD_DIR [RUNS] [WINDOWS_BUILD_DIR]
# With WINDOWS_BUILD_DIR (a build of scripts/test-windows.sh) qvterminate.exe is timed too, under wine
# with a running wine server (wine's figures say nothing about Windows itself).
set -euo pipefail
BUILD=${1:?build folder}
RUNS=${2:-200}
WINBUILD=${3:-}
RUNTIME=$(mktemp -d)
trap 'rm -rf "$RUNTIME"' EXIT

# Mean milliseconds per run of the command line.
mean_ms() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < RUNS; i++)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  awk -v ns=$((end - start)) -v runs="$RUNS" 'BEGIN { printf "%.2f", ns / runs / 1e6 }'
}

export XDG_RUNTIME_DIR=$RUNTIME
printf '%-48s %8s ms\n' "/bin/true" "$(mean_ms /bin/true)"
printf '%-48s %8s ms\n' "qvterminate, no lock file" "$(mean_ms "$BUILD/bin/qvterminate")"
touch "$RUNTIME/Quorvel.lock"
printf '%-48s %8s ms\n' "qvterminate, a free lock file" "$(mean_ms "$BUILD/bin/qvterminate")"

if [[ -n $WINBUILD ]]; then
  WINBUILD=$(cd "$WINBUILD" && pwd)  # wine wants an absolute prefix
  export WINEPREFIX=$WINBUILD/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineserver -p 2>/dev/null || true
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$RUNTIME"' EXIT
  wine cmd /c exit 0 >/dev/null 2>&1
  RUNS=$(( RUNS < 20 ? RUNS : 20 ))
  printf '%-48s %8s ms\n' "wine cmd /c exit 0" "$(mean_ms wine cmd /c exit 0)"
  printf '%-48s %8s ms\n' "wine qvterminate.exe, no mutex" "$(mean_ms wine "$WINBUILD/bin/qvterminate.exe")"
fi
