#!/usr/bin/env bash
# The bash completion of qvrestore-cli, run by bash-completion itself on a real folder with a zip
# archive made by Python's zipfile: modes, options per mode, option values, files, archive members.
# Usage: completion-test.sh COMPLETION_FILE
set -uo pipefail
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# bash-completion's own functions, then ours.
source /usr/share/bash-completion/bash_completion
source "$completion"
# Outside a real completion bash refuses compopt; what it would set is bash's business.
compopt() { :; }

cd "$work"
mkdir -p backup/docs "my folder"
touch backup/docs/notes.txt.gz backup/readme.txt "my folder/a b.txt"
python3 - <<'PY'
import zipfile
with zipfile.ZipFile("backup/arch.zip", "w") as z:
    for name in ["sub/a.txt", "sub/b.txt", "sub/deep/c.txt", "top.txt", "with space.txt", "empty/"]:
        z.writestr(name, "x")
PY

failures=0
# complete LINE -> the sorted candidates, one per line, for the last word of LINE.
complete() {
    local line=$1
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _qvrestore_cli qvrestore-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() {
    local line=$1 want
    want=$(printf '%s\n' "${@:2}" | sort)
    local got
    got=$(complete "$line")
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line'"; echo "  want: $(tr '\n' ' ' <<<"$want")"; echo "  got:  $(tr '\n' ' ' <<<"$got")"
        failures=$((failures + 1))
    fi
}

expect "qvrestore-cli " dir files find list schedule verify versions
expect "qvrestore-cli s" schedule
expect "qvrestore-cli --" --help --lang --version
expect "qvrestore-cli --lang " de en fr
expect "qvrestore-cli --lang de f" files find
expect "qvrestore-cli dir --overwrite " always never older
expect "qvrestore-cli dir --overwrite o" older
expect "qvrestore-cli files --no" --no-unpack
expect "qvrestore-cli files --pass" --password-command --password-file
expect "qvrestore-cli schedule --d" --date --drive --dry-run
expect "qvrestore-cli dir --d" --dry-run
expect "qvrestore-cli list " dir files schedule
expect "qvrestore-cli list schedule --d" --date --drive
expect "qvrestore-cli list dir --d" ""
expect "qvrestore-cli list files backup/arch.zip/t" backup/arch.zip/top.txt
expect "qvrestore-cli verify --" --help --lang --password-command --password-file
expect "qvrestore-cli verify backup/arch.zip/sub/d" backup/arch.zip/sub/deep/
expect "qvrestore-cli find --" --help --lang --name --newer --older
expect "qvrestore-cli find --name '*.txt' b" backup
expect "qvrestore-cli versions --date-" --date-from --date-to
expect "qvrestore-cli versions b" backup
expect "qvrestore-cli versions backup d" ""
expect "qvrestore-cli dir --target b" backup
expect "qvrestore-cli files backup/r" backup/readme.txt
expect "qvrestore-cli files backup/a" backup/arch.zip backup/arch.zip/
expect "qvrestore-cli files backup/arch.zip/" backup/arch.zip/empty/ backup/arch.zip/sub/ backup/arch.zip/top.txt \
    'backup/arch.zip/with\ space.txt'
expect "qvrestore-cli files backup/arch.zip/sub/" backup/arch.zip/sub/a.txt backup/arch.zip/sub/b.txt \
    backup/arch.zip/sub/deep/
expect "qvrestore-cli dir backup/arch.zip/s" backup/arch.zip/sub/
expect "qvrestore-cli files backup/arch.zip/nothing" ""
expect "qvrestore-cli schedule --target x b" backup
expect "qvrestore-cli files my" "my folder"
HOME=$work expect "qvrestore-cli files ~/backup/arch.zip/t" "~/backup/arch.zip/top.txt"

if ((failures)); then
    echo "$failures completion cases failed"
    exit 1
fi
echo "completion ok"
