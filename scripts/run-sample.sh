#!/usr/bin/env bash
# Builds qvrestore-cli (Release, only what it needs) and restores the sample backup of samples/ into
# a fresh folder: the backup folder, the zip archive in it (one member AES-encrypted), and the
# scheduled backups as of 1 March 2024. Then compares the restored files with the originals.
# Usage: scripts/run-sample.sh [TARGET_DIR]   (default: a new folder made by mktemp)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
build="$repo/build-sample"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQV_BUILD_GUI=OFF -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target qvrestore-cli -j "$(nproc)"
cli="$build/bin/qvrestore-cli"

# git keeps no file times; give the backup files theirs (the schedule mode chooses by them).
bash samples/set-times.sh

target=${1:-"$(mktemp -d "${TMPDIR:-/tmp}/qvrestore-sample.XXXXXX")"}
mkdir -p "$target/backup" "$target/archive" "$target/schedule"
pw=samples/password.txt
run() { echo; echo "\$ qvrestore-cli $*"; "$cli" "$@"; }

run dir --target "$target/backup" --password-file "$pw" samples/backup
run dir --target "$target/archive" --password-file "$pw" samples/backup/archive.zip
run schedule --target "$target/schedule" --date 2024-03-01 --yes --password-file "$pw" samples/schedule

echo
diff -r samples/original/docs "$target/backup/docs"
diff -r samples/original/archive "$target/archive"
echo "Restored into $target; every file equals its original in samples/original."
