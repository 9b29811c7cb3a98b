#!/usr/bin/env bash
# Gives the sample backup's files the last-write times the backup program left them (git keeps no
# file times). Mode From schedule chooses copies by these times. Usage: samples/set-times.sh [ROOT]
set -euo pipefail
root=${1:-"$(dirname "$0")"}
at() { touch -h -d "$1" "$root/$2"; }

at "2024-02-20 08:00:00 UTC" original/docs/readme.txt
at "2024-02-21 09:30:00 UTC" original/docs/notes.txt
at "2024-02-22 10:15:00 UTC" original/docs/report.txt
at "2024-02-23 11:45:00 UTC" original/docs/budget.csv
at "2024-02-24 12:00:00 UTC" original/archive/letters/april.txt
at "2024-02-25 13:00:00 UTC" original/archive/letters/2024/march.txt
at "2024-02-26 14:00:00 UTC" original/archive/private/diary.txt

at "2024-02-20 08:00:00 UTC" backup/docs/readme.txt
at "2024-02-21 09:30:00 UTC" backup/docs/notes.txt.gz
at "2024-02-22 10:15:00 UTC" backup/docs/report.txt.gze
at "2024-02-23 11:45:00 UTC" backup/docs/budget.csv.enc
at "2024-02-27 15:00:00 UTC" backup/archive.zip

# Two backup sets of scheduled backups: BD1 of 1 March, BD2 of 2 March.
at "2024-02-28 07:00:00 UTC" schedule/BD1/docs/todo.txt.gze
at "2024-03-01 09:00:00 UTC" schedule/BD1/docs/plan.txt
at "2024-03-02 09:00:00 UTC" schedule/BD2/docs/plan.txt
at "2024-03-02 10:00:00 UTC" schedule/BD2/docs/new.txt.enc
