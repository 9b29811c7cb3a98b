#!/usr/bin/env bash
# Side-by-side timings of the transfer workers against peer tools on 1 GiB of mixed data in
# /dev/shm, plus the peak memory of one restore of each kind (max RSS of the driver).
# Usage: bench/transfer.sh [BUILD_DIR]   (default build-bench; built if needed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
if [ ! -x "$build/bin/qv_bench_transfer" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_GUI=OFF -DQV_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target qv_bench_transfer -j 2 >/dev/null
fi
build=$(cd "$build" && pwd)
drv=$build/bin/qv_bench_transfer
work=$(mktemp -d /dev/shm/qv-transfer-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
# 48 bytes or more: the automatic key mode is AES-256, as in the 7z archive.
export QV_BENCH_PASSWORD=bench-password-not-secret-0123456789abcdefghijklmnop
size_mib=${QV_BENCH_MIB:-1024}

echo "== making ${size_mib} MiB of mixed data (text-like and random 1 MiB pieces) in $work"
python3 "$root/bench/mixed-data.py" "$work/data" "$size_mib"

echo "== making the peer files"
gzip -1 -c "$work/data" > "$work/data.gz"
"$drv" write-gz "$work/data" "$work/data.gze" -
"$drv" write-enc "$work/data" "$work/data.enc" -
(cd "$work" && 7z a -tzip -p"$QV_BENCH_PASSWORD" -mem=AES256 -mm=Deflate -mx1 aes.zip data >/dev/null)
ls -l "$work" | awk 'NR>1 {printf "   %12d  %s\n", $5, $9}'

mkdir -p "$work/out"
# Each command runs once per round, in turn, so that a busy machine hurts all alike; best of the rounds.
labels=(); cmds=()
add() { labels+=("$1"); cmds+=("$2"); }
add "igzip -dc data.gz > file"           "igzip -dc data.gz > out/d"
add "gzip -dc data.gz > file"            "gzip -dc data.gz > out/d"
add "TGUnZipThread .gz"                  "$drv restore gz data.gz out d"
add "7z x aes.zip (AES-256 deflate)"     "7z x -p\"\$QV_BENCH_PASSWORD\" -oout aes.zip"
add "TGUnZipThread .gze (AES-256)"       "$drv restore gz data.gze out d -"
add "TZipRead member (AES-256 deflate)"  "$drv restore zip aes.zip out d -"
add "TDecryptThread .enc (AES-256)"      "$drv restore enc data.enc out d -"
add "cp data file"                       "cp data out/d"
add "TCopyThread"                        "$drv restore copy data out d"
rounds=${QV_BENCH_ROUNDS:-3}
declare -a best
for ((r = 0; r < rounds; r++)); do
  for i in "${!cmds[@]}"; do
    rm -rf "$work/out"; mkdir -p "$work/out"
    s=$(date +%s%N)
    (cd "$work" && bash -c "${cmds[$i]}") >"$work/log" 2>&1 || { echo "failed: ${labels[$i]}"; cat "$work/log"; exit 1; }
    e=$(date +%s%N)
    d=$((e - s))
    if [ -z "${best[$i]:-}" ] || [ "$d" -lt "${best[$i]}" ]; then best[$i]=$d; fi
  done
done
echo "== timings (best of $rounds interleaved rounds; output to tmpfs)"
for i in "${!cmds[@]}"; do
  awk -v l="${labels[$i]}" -v ns="${best[$i]}" -v mib="$size_mib" \
    'BEGIN { printf "   %-36s %7.3f s  %7.0f MiB/s\n", l, ns / 1e9, mib / (ns / 1e9) }'
done

echo "== peak memory of one restore (max RSS)"
for kind in "gz data.gz" "gz data.gze -" "zip aes.zip -" "enc data.enc -" "copy data"; do
  set -- $kind
  rm -rf "$work/out"; mkdir -p "$work/out"
  rss=$( { /usr/bin/time -v "$drv" restore "$1" "$work/$2" "$work/out" d ${3:-} >/dev/null; } 2>&1 | awk -F': ' '/Maximum resident/ {print $2}')
  printf "   %-28s %6d KiB\n" "$1 $2" "$rss"
done
