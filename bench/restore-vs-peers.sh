#!/usr/bin/env bash
# Every restore benchmark side by side with its peer tools, twice in one go: once on an idle
# machine and once beside two CPU-bound background processes (nice 10, one per core) that this
# script starts and stops itself, case by case. Everything runs in /dev/shm; qvrestore-cli
# restores as a user would run it. Prints the times, the ratios (peer time / our time: above 1 is
# faster than the peer), the CPU time per MiB or per file, the peak memory and whether each goal
# is met.
#
#   bench/restore-vs-peers.sh [BUILD_DIR]      (default build-bench; configured and built if needed)
#
# Environment: QV_BENCH_MIB (size of the large file, 1024), QV_BENCH_SMALL (small plain files,
# 100000), QV_BENCH_SMALL_AES (small encrypted files, 10000), QV_BENCH_ROUNDS (best of, 5),
# QV_BENCH_CASES (a subset, e.g. "gz enc small-zip"), QV_BENCH_PHASES ("idle busy").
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
for tool in igzip gzip 7z tar cp python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/setup.sh installs it)"; exit 1; }
done

mib=${QV_BENCH_MIB:-1024}
nsmall=${QV_BENCH_SMALL:-100000}
naes=${QV_BENCH_SMALL_AES:-10000}
rounds=${QV_BENCH_ROUNDS:-5}
cases=${QV_BENCH_CASES:-"gz gze zip enc plain small small-zip small-gze small-enc"}
phases=${QV_BENCH_PHASES:-"idle busy"}

work=$(mktemp -d /dev/shm/qv-restore-vs-peers.XXXXXX)
hogs=()
stop_hogs() {
  for p in "${hogs[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${hogs[@]}"; do wait "$p" 2>/dev/null || true; done
  hogs=()
}
trap 'stop_hogs; rm -rf "$work"' EXIT
cd "$work"
# 48 bytes or more: the automatic key mode is AES-256, as in the 7z archives. A benchmark's own
# password; 7z takes it on its command line, qvrestore-cli from a private file.
pw=bench-password-not-secret-0123456789abcdefghijklmnop
(umask 077 && printf '%s\n' "$pw" > pw)
want() { [[ " $cases " == *" $1 "* ]]; }
any() { for c in "$@"; do want "$c" && return 0; done; return 1; }

echo "== test data in $work"
if any gz gze zip enc plain; then
  python3 "$root/bench/mixed-data.py" data "$mib"
  want gz && gzip -1 -c data > data.gz
  want gze && "$mk" gze data data.gze --password-file pw
  want enc && "$mk" enc data data.enc --password-file pw
  any gze zip && 7z a -tzip -p"$pw" -mem=AES256 -mm=Deflate -mx1 aes.zip data >/dev/null
  want enc && 7z a -tzip -p"$pw" -mem=AES256 -mx0 stored.zip data >/dev/null
fi
# n files of 1-8 KiB in folders of 100, cut from a pool of mixed text and random bytes.
make_small() { python3 "$root/bench/small-tree.py" "$1" "$2"; }
if want small; then make_small small "$nsmall"; fi
if any small-zip small-gze small-enc; then
  make_small aes "$naes"
  want small-zip && (cd aes && 7z a -tzip -p"$pw" -mem=AES256 -mm=Deflate -mx1 ../small.zip . >/dev/null)
  for kind in gze enc; do
    want "small-$kind" || continue
    (cd aes && find . -type d -exec mkdir -p "../small-$kind/{}" \;)
    (cd aes && find . -type f -print0 | xargs -0 -P 2 -n 200 sh -c \
      'for f; do "$0" '"$kind"' "$f" "../small-'"$kind"'/$f.'"$kind"'" --password-file ../pw || exit 1; done' "$mk")
  done
  # 7z x of the same members is the peer of all three forms.
  if ! want small-zip; then (cd aes && 7z a -tzip -p"$pw" -mem=AES256 -mm=Deflate -mx1 ../small.zip . >/dev/null); fi
fi
du -sh "$work" | awk '{print "   " $1 " of test data"}'

o="--yes --quiet --overwrite always --password-file pw"
# name, unit (MiB or files), amount, goal ratio, our command, "peer label::command;..."
declare -a C_NAME C_UNIT C_AMOUNT C_GOAL C_OURS C_PEERS
add() { C_NAME+=("$1"); C_UNIT+=("$2"); C_AMOUNT+=("$3"); C_GOAL+=("$4"); C_OURS+=("$5"); C_PEERS+=("$6"); }
want gz        && add ".gz"                 MiB   "$mib"    0.9 "$cli files $o --target out data.gz" \
                      "igzip -dc::igzip -dc data.gz > out/data;gzip -dc::gzip -dc data.gz > out/data"
want gze       && add ".gze (AES-256)"      MiB   "$mib"    2.0 "$cli files $o --target out data.gze" \
                      "7z x (AES-256 deflate zip)::7z x -p$pw -oout aes.zip"
want zip       && add "zip member (AES-256)" MiB  "$mib"    -   "$cli files $o --target out aes.zip/data" \
                      "7z x (AES-256 deflate zip)::7z x -p$pw -oout aes.zip"
want enc       && add ".enc (AES-256)"      MiB   "$mib"    1.3 "$cli files $o --target out data.enc" \
                      "7z x (AES-256 stored zip)::7z x -p$pw -oout stored.zip"
want plain     && add "plain"               MiB   "$mib"    0.9 "$cli files $o --target out data" \
                      "cp::cp data out/data"
want small     && add "small plain files"   files "$nsmall" 0.9 "$cli dir $o --target out small" \
                      "tar | tar::tar -C small -cf - . | tar -C out -xf -"
want small-zip && add "small files, AES-256 zip" files "$naes" 2.0 "$cli dir $o --target out small.zip" \
                      "7z x (same zip)::7z x -p$pw -oout small.zip"
want small-gze && add "small files, .gze"  files "$naes" 2.0 "$cli dir $o --target out small-gze" \
                      "7z x (AES-256 zip)::7z x -p$pw -oout small.zip"
want small-enc && add "small files, .enc"  files "$naes" 2.0 "$cli dir $o --target out small-enc" \
                      "7z x (AES-256 zip)::7z x -p$pw -oout small.zip"

# Runs one command into a fresh out/; sets T_WALL (s), T_CPU (s) and T_RSS (KiB).
run() {
  rm -rf out && mkdir out
  local s e
  s=$(date +%s%N)
  if ! /usr/bin/time -f '%U %S %M' -o times bash -c "$1" >log 2>&1; then
    echo "failed: $1"; cat log; exit 1
  fi
  e=$(date +%s%N)
  T_WALL=$(awk -v d=$((e - s)) 'BEGIN { printf "%.4f", d / 1e9 }')
  read -r u sy T_RSS < <(tail -n 1 times)
  T_CPU=$(awk -v u="$u" -v s="$sy" 'BEGIN { printf "%.3f", u + s }')
}

declare -A BEST CPU RSS RATIO LOAD_START LOAD_END
start_hogs() {
  for _ in $(seq "$(nproc)"); do
    nice -n 10 bash -c 'while :; do :; done' &
    hogs+=($!)
  done
  sleep 0.2
}
# A case's two phases run back to back: on a shared host whose speed drifts over minutes, its idle
# and busy figures then come from about the same time, as the busy goal compares the two.
for i in "${!C_NAME[@]}"; do
  IFS=';' read -r -a peers <<<"${C_PEERS[$i]}"
  for phase in $phases; do
    [ "$phase" = busy ] && start_hogs
    # The machine may be shared: the load at the start and end of each phase goes with its figures.
    [ -z "${LOAD_START[$phase]:-}" ] && LOAD_START[$phase]=$(cut -d' ' -f1-3 /proc/loadavg)
    # Each command once per round, in turn, so that a disturbance hurts all alike; best of the rounds.
    for ((r = 0; r < rounds; r++)); do
      for k in ours "${!peers[@]}"; do
        if [ "$k" = ours ]; then cmd=${C_OURS[$i]}; key="$phase/$i/ours"; else cmd=${peers[$k]#*::}; key="$phase/$i/$k"; fi
        run "$cmd"
        if [ -z "${BEST[$key]:-}" ] || awk -v a="$T_WALL" -v b="${BEST[$key]}" 'BEGIN { exit !(a < b) }'; then
          BEST[$key]=$T_WALL; CPU[$key]=$T_CPU; RSS[$key]=$T_RSS
        fi
      done
    done
    LOAD_END[$phase]=$(cut -d' ' -f1-3 /proc/loadavg)
    stop_hogs
  done
done

for phase in $phases; do
  echo
  echo "== $phase: best of $rounds interleaved rounds$([ "$phase" = busy ] && echo ", beside $(nproc) busy loops at nice 10")"
  echo "   load average (1, 5, 15 min): ${LOAD_START[$phase]} at the start, ${LOAD_END[$phase]} at the end"
  printf '   %-28s %-26s %9s %9s %8s %14s %9s\n' case program "wall s" "CPU s" ratio "CPU per unit" "RSS KiB"
  for i in "${!C_NAME[@]}"; do
    IFS=';' read -r -a peers <<<"${C_PEERS[$i]}"
    ok="$phase/$i/ours"
    for k in ours "${!peers[@]}"; do
      if [ "$k" = ours ]; then label=qvrestore-cli; key=$ok; else label=${peers[$k]%%::*}; key="$phase/$i/$k"; fi
      ratio=-
      if [ "$k" != ours ]; then
        ratio=$(awk -v p="${BEST[$key]}" -v o="${BEST[$ok]}" 'BEGIN { printf "%.2f", p / o }')
        [ "$k" = 0 ] && RATIO[$phase/$i]=$ratio
      fi
      per=$(awk -v c="${CPU[$key]}" -v n="${C_AMOUNT[$i]}" -v u="${C_UNIT[$i]}" \
        'BEGIN { if (u == "MiB") printf "%.2f ms/MiB", 1000 * c / n; else printf "%.1f us/file", 1e6 * c / n }')
      printf '   %-28s %-26s %9s %9s %8s %14s %9s\n' "$([ "$k" = ours ] && echo "${C_NAME[$i]}")" "$label" \
        "${BEST[$key]}" "${CPU[$key]}" "$ratio" "$per" "${RSS[$key]}"
    done
  done
done

echo
echo "== goals (ratio to the first peer; busy: at least 0.8 x the idle ratio; our peak memory under 32 MiB)"
fail=0
for i in "${!C_NAME[@]}"; do
  idle=${RATIO[idle/$i]:-}
  busy=${RATIO[busy/$i]:-}
  goal=${C_GOAL[$i]}
  line=$(printf '   %-28s idle %5s' "${C_NAME[$i]}" "${idle:--}")
  verdict=""
  if [ "$goal" != - ] && [ -n "$idle" ]; then
    if awk -v r="$idle" -v g="$goal" 'BEGIN { exit !(r >= g) }'; then verdict+=" idle>=$goal ok"; else verdict+=" idle>=$goal MISSED"; fail=1; fi
  fi
  if [ -n "$busy" ]; then
    line+=$(printf '  busy %5s' "$busy")
    if [ -n "$idle" ]; then
      keep=$(awk -v b="$busy" -v i="$idle" 'BEGIN { printf "%.2f", b / i }')
      line+=" ($keep of idle)"
      if awk -v k="$keep" 'BEGIN { exit !(k >= 0.8) }'; then verdict+=" busy ok"; else verdict+=" busy MISSED"; fail=1; fi
    fi
  fi
  for phase in idle busy; do
    r=${RSS[$phase/$i/ours]:-}
    if [ -n "$r" ] && [ "$r" -ge 32768 ]; then verdict+=" memory($phase) ${r} KiB MISSED"; fail=1; fi
  done
  echo "$line  $verdict"
done
[ "$fail" = 0 ] && echo "   every goal met" || echo "   some goals missed"
