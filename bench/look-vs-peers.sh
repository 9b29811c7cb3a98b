#!/usr/bin/env bash
# The commands that write nothing, side by side with their peer tools in one run: verify of a .gze
# against `7z t` of the same data as an AES-256 zip, verify of a .gz against `gzip -t`, find over a
# plain tree against `find -iname`, find in a zip of 100,000 members, and the list of a schedule
# against the schedule restore's own scan (declined at its question, without a terminal, so it
# stops after the scan).
# Everything runs in /dev/shm. Prints the times, the ratios (peer time / our time: above 1 is
# faster than the peer) and whether each goal is met. Measure on a quiet machine.
#
#   bench/look-vs-peers.sh [BUILD_DIR]      (default build-bench; configured and built if needed)
#
# Environment: QV_BENCH_MIB (size of the large file, 1024), QV_BENCH_FILES (files of the tree and
# members of the zip, 100000), QV_BENCH_ROUNDS (best of, 5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
if [ ! -x "$build/bin/qvrestore-cli" ] || [ ! -x "$build/bin/qvmkbackup" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_GUI=OFF -DQV_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target qvrestore-cli qvmkbackup -j 2 >/dev/null
fi
build=$(cd "$build" && pwd)
cli=$build/bin/qvrestore-cli
mk=$build/bin/qvmkbackup
for tool in gzip 7z find python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/setup.sh installs it)"; exit 1; }
done

mib=${QV_BENCH_MIB:-1024}
nfiles=${QV_BENCH_FILES:-100000}
rounds=${QV_BENCH_ROUNDS:-5}

work=$(mktemp -d /dev/shm/qv-look-vs-peers.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
# 48 bytes or more: the automatic key mode is AES-256, as in the 7z archive. A benchmark's own
# password; 7z takes it on its command line, qvrestore-cli from a private file.
pw=bench-password-not-secret-0123456789abcdefghijklmnop
(umask 077 && printf '%s\n' "$pw" > pw)

echo "== test data in $work"
python3 "$root/bench/mixed-data.py" data "$mib"
gzip -1 -c data > data.gz
"$mk" gze data data.gze --password-file pw
7z a -tzip -p"$pw" -mem=AES256 -mm=Deflate -mx1 aes.zip data >/dev/null
rm data
# A plain tree of n small files in folders of 100, a zip of n members, and a schedule of 10 sets
# holding n/10 files each.
python3 - "$nfiles" <<'PY'
import os, sys, zipfile
n = int(sys.argv[1])
for i in range(n):
    d = "tree/d%03d/e%04d" % (i // 10000, i // 100)
    if i % 100 == 0:
        os.makedirs(d)
    with open(os.path.join(d, "file%06d.%s" % (i, ("txt", "doc", "bin", "csv")[i % 4])), "wb") as f:
        f.write(b"x" * (i % 50))
with zipfile.ZipFile("many.zip", "w", zipfile.ZIP_STORED) as z:
    for i in range(n):
        z.writestr("d%04d/file%06d.%s" % (i // 100, i, ("txt", "doc", "bin", "csv")[i % 4]), b"x" * (i % 50))
for s in range(10):
    for i in range(n // 10):
        d = "sched/BD%d/C/d%04d" % (s, i // 100)
        if i % 100 == 0:
            os.makedirs(d)
        p = os.path.join(d, "file%06d.txt" % i)
        with open(p, "wb") as f:
            f.write(b"y")
        os.utime(p, (1709280000 + s * 3600, 1709280000 + s * 3600))  # 2024-03-01, one set per hour
PY
mkdir out  # the schedule's target: there and empty, so its only question comes after the scan
du -sh "$work" | awk '{print "   " $1 " of test data"}'

# name, goal (ratio to the peer, or "<S" for an absolute time in seconds), our command, peer label,
# peer command.
declare -a C_NAME C_GOAL C_OURS C_LABEL C_PEER
add() { C_NAME+=("$1"); C_GOAL+=("$2"); C_OURS+=("$3"); C_LABEL+=("$4"); C_PEER+=("$5"); }
add "verify .gze (AES-256)" 2.0 "$cli verify --password-file pw data.gze" "7z t (AES-256 zip)" "7z t -p$pw aes.zip"
add "verify .gz" 3.0 "$cli verify data.gz" "gzip -t" "gzip -t data.gz"
add "find in a plain tree" 0.5 "$cli find --name '*.TXT' tree" "find -iname" "find tree -iname '*.TXT'"
add "find in a zip of $nfiles" "<0.5" "$cli find --name '*.TXT' many.zip" "-" ""
add "list schedule" 0.9 "$cli list schedule --date 2024-03-01 sched" "schedule scan" \
  "setsid -w $cli schedule --target out --date 2024-03-01 sched </dev/null"

# Runs one command, output to /dev/null; sets T_WALL (s). The peer of the schedule list ends with
# status 3 (declined), every other command with 0 or 1 (find: nothing found is no failure here).
run() {
  local s e rc=0
  s=$(date +%s%N)
  bash -c "$1" >/dev/null 2>log || rc=$?
  e=$(date +%s%N)
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 3 ]; then echo "failed ($rc): $1"; cat log; exit 1; fi
  T_WALL=$(awk -v d=$((e - s)) 'BEGIN { printf "%.4f", d / 1e9 }')
}

echo "   load before: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A BEST
for ((r = 0; r < rounds; r++)); do
  for i in "${!C_NAME[@]}"; do
    for k in ours peer; do
      if [ "$k" = ours ]; then cmd=${C_OURS[$i]}; else cmd=${C_PEER[$i]}; fi
      [ -n "$cmd" ] || continue
      run "$cmd"
      key="$i/$k"
      if [ -z "${BEST[$key]:-}" ] || awk -v a="$T_WALL" -v b="${BEST[$key]}" 'BEGIN { exit !(a < b) }'; then
        BEST[$key]=$T_WALL
      fi
    done
  done
done
echo "   load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "== best of $rounds interleaved rounds (wall seconds)"
printf '   %-28s %10s   %-22s %10s %8s   %s\n' case qvrestore peer "peer" ratio goal
fail=0
for i in "${!C_NAME[@]}"; do
  ours=${BEST[$i/ours]}
  peer=${BEST[$i/peer]:--}
  goal=${C_GOAL[$i]}
  ratio=-
  [ "$peer" != - ] && ratio=$(awk -v p="$peer" -v o="$ours" 'BEGIN { printf "%.2f", p / o }')
  if [[ $goal == \<* ]]; then
    if awk -v o="$ours" -v g="${goal#<}" 'BEGIN { exit !(o < g) }'; then verdict="under ${goal#<} s ok"; else verdict="under ${goal#<} s MISSED"; fail=1; fi
  elif awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r >= g) }'; then
    verdict=">= $goal ok"
  else
    verdict=">= $goal MISSED"; fail=1
  fi
  printf '   %-28s %10s   %-22s %10s %8s   %s\n' "${C_NAME[$i]}" "$ours" "${C_LABEL[$i]}" "$peer" "$ratio" "$verdict"
done
exit $fail
