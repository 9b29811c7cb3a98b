#!/usr/bin/env bash
# Makes the sample backup in samples/: the original files, the backup that holds them in every stored
# form, and a schedule layout with two backup sets. The results are committed, so running the sample
# needs none of the tools used here (gzip, 7z, and qvmkbackup built from this project).
# Usage: samples/make-sample.sh [BUILD_DIR]   (default build-sample; qvmkbackup is built there)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
build=${1:-"$repo/build-sample"}
password_file="$here/password.txt"

for tool in gzip 7z cmake; do
  command -v "$tool" >/dev/null || { echo "make-sample.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
if [ ! -x "$build/bin/qvmkbackup" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_GUI=OFF -DQV_BUILD_TESTS=OFF \
    -DQV_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target qvmkbackup
fi
mk="$build/bin/qvmkbackup"

rm -rf "$here/original" "$here/backup" "$here/schedule"
mkdir -p "$here/original/docs" "$here/original/archive/letters/2024" "$here/original/archive/private"
mkdir -p "$here/backup/docs" "$here/schedule/BD1/docs" "$here/schedule/BD2/docs"

# ---- the original files ----
o="$here/original"
cat > "$o/docs/readme.txt" <<'TXT'
This folder is a small backup made for trying qvrestore-cli.
readme.txt is stored as a plain copy.
TXT
{ echo "Notes, stored gzip-compressed (.gz)."; for i in $(seq 1 40); do echo "note $i: restore checks the CRC and the size of every .gz file"; done; } > "$o/docs/notes.txt"
{ echo "Report, stored compressed and then encrypted (.gze)."; for i in $(seq 1 60); do echo "line $i of the quarterly report"; done; } > "$o/docs/report.txt"
{ echo "month;income;spending"; for m in Jan Feb Mar Apr May Jun; do echo "$m;1000;900"; done; } > "$o/docs/budget.csv"
{ echo "A letter from April, in the archive under letters/."; for i in $(seq 1 30); do echo "April line $i"; done; } > "$o/archive/letters/april.txt"
{ echo "A letter from March, in the archive under letters/2024/."; for i in $(seq 1 30); do echo "March line $i"; done; } > "$o/archive/letters/2024/march.txt"
{ echo "Diary, an AES-256 encrypted member of the archive."; for i in $(seq 1 20); do echo "day $i: nothing happened"; done; } > "$o/archive/private/diary.txt"
chmod 644 "$o"/docs/* "$o"/archive/letters/*.txt "$o"/archive/letters/2024/* "$o"/archive/private/*
"$here/set-times.sh" "$here" 2>/dev/null || true  # times of the originals (the backup files come below)

# ---- the backup: every stored form ----
b="$here/backup"
cp -p "$o/docs/readme.txt" "$b/docs/readme.txt"
gzip -n -9 -c "$o/docs/notes.txt" > "$b/docs/notes.txt.gz"
"$mk" gze "$o/docs/report.txt" "$b/docs/report.txt.gze" --password-file "$password_file"
"$mk" enc "$o/docs/budget.csv" "$b/docs/budget.csv.enc" --password-file "$password_file"
# The archive: folders with deflated members, and one member encrypted with AES-256. 7z reads the
# password from its standard input, never from the command line.
( cd "$o/archive" && 7z a -tzip -mx=9 "$b/archive.zip" letters >/dev/null &&
  head -n 1 "$password_file" | 7z a -tzip -mx=9 -mem=AES256 -p "$b/archive.zip" private >/dev/null )

# ---- scheduled backups: two backup sets ----
s="$here/schedule"
printf 'Plan as of 1 March (set BD1).\n' > "$s/BD1/docs/plan.txt"
printf 'Plan as of 2 March (set BD2).\n' > "$s/BD2/docs/plan.txt"
printf 'To do, written 28 February (set BD1).\n' > "$s/BD1/docs/todo.txt.src"
printf 'New on 2 March (set BD2).\n' > "$s/BD2/docs/new.txt.src"
"$mk" gze "$s/BD1/docs/todo.txt.src" "$s/BD1/docs/todo.txt.gze" --password-file "$password_file"
"$mk" enc "$s/BD2/docs/new.txt.src" "$s/BD2/docs/new.txt.enc" --password-file "$password_file"
rm "$s/BD1/docs/todo.txt.src" "$s/BD2/docs/new.txt.src"

"$here/set-times.sh" "$here"
echo "Sample made in $here"
