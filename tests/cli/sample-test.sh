#!/usr/bin/env bash
# Restores the committed sample backup with the given qvrestore-cli and compares with the originals.
# Usage: sample-test.sh QVRESTORE_CLI REPO [RUNNER]   (RUNNER: wine for the Windows program)
set -euo pipefail
export LC_ALL=C.UTF-8 LANGUAGE=en  # the English texts are compared
program=$(realpath "$1")
repo=$2
runner=${3:-}
cli() { ${runner:+"$runner"} "$program" "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy, so the file times can be set without touching the source tree.
cp -r "$repo/samples/." "$work/samples"
bash "$work/samples/set-times.sh" "$work/samples"
cd "$work"
pw=samples/password.txt
cli dir --target out/backup --yes --quiet --password-file "$pw" samples/backup > backup.txt
cli dir --target out/archive --yes --quiet --password-file "$pw" samples/backup/archive.zip > archive.txt
cli schedule --target out/s1 --yes --quiet --date 2024-03-01 --password-file "$pw" samples/schedule > s1.txt
cli schedule --target out/s2 --yes --quiet --date 2024-03-02 --json --password-file "$pw" samples/schedule > s2.json
diff -r samples/original/docs out/backup/docs
cmp samples/backup/archive.zip out/backup/archive.zip
diff -r samples/original/archive out/archive
grep -qx "5 files copied" backup.txt
grep -qx "3 files copied" archive.txt
grep -qx "2 of 2 files copied (68 B of 68 B)" s1.txt
grep -qx "Plan as of 1 March (set BD1)." out/s1/docs/plan.txt
grep -qx "Plan as of 2 March (set BD2)." out/s2/docs/plan.txt
grep -qx "New on 2 March (set BD2)." out/s2/docs/new.txt
python3 -m json.tool s2.json > /dev/null
grep -q '"status": "ok"' s2.json
echo "sample restored and verified"
