#!/usr/bin/env bash
# The Windows archive as a user gets it: made by CPack from the Windows build, with every program,
# its catalogs beside it and the README, and the unpacked programs running under wine from there.
# Usage: zip-test.sh BUILD_DIR SOURCE_DIR VERSION   (inside scripts/test-windows.sh: wine is set up)
set -euo pipefail
build=$(realpath "$1")
src=$(realpath "$2")
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
name=qvrestore-$version-windows-x64
zip=$work/out/$name.zip
[[ -f $zip ]] || fail "no $name.zip: $(ls "$work/out")"
python3 -m zipfile -e "$zip" "$work/unpacked"
top=$work/unpacked/$name

expect=(qvterminate.exe README.txt)
[[ -e $build/bin/qvrestore-cli.exe ]] && expect+=(qvrestore-cli.exe)
for lang in de fr; do
    for domain in default units dialogs; do expect+=("locale/$lang/LC_MESSAGES/$domain.mo"); done
done
for f in "${expect[@]}"; do [[ -e $top/$f ]] || fail "missing in the archive: $f"; done
grep -q "QvRestore $version" "$top/README.txt" || fail "README names no version"
grep -q $'\r$' "$top/README.txt" || fail "README without Windows line ends"
for exe in "$top"/*.exe; do
    # Linked statically: nothing but the system's own DLLs.
    if x86_64-w64-mingw32-objdump -p "$exe" | grep -i "DLL Name" | grep -viE "kernel32|user32|gdi32|advapi32|shell32|ole32|\
bcrypt|msvcrt|ws2_32|shlwapi|comctl32|comdlg32|oleaut32|version|ntdll|api-ms-win|ucrtbase"; then
        fail "$(basename "$exe") needs a DLL that is not part of Windows"
    fi
done

# The unpacked programs run from their folder: qvterminate with no backup program running ends at once.
(cd "$top" && wine ./qvterminate.exe) || fail "qvterminate.exe exit status $?"
if [[ -e $top/qvrestore-cli.exe ]]; then
    [[ $(cd "$top" && wine ./qvrestore-cli.exe --version | tr -d '\r') == "qvrestore-cli $version" ]] ||
        fail "qvrestore-cli.exe --version"
    cp -r "$src/samples/backup" "$work/backup"
    out=$(cd "$work" && wine "$top/qvrestore-cli.exe" --lang de dir --target restored --yes \
        --password-file "$src/samples/password.txt" backup 2>/dev/null | tr -d '\r') ||
        fail "qvrestore-cli.exe restore: $out"
    grep -q "Dateien kopiert" <<<"$out" || fail "no German summary from the archive's catalogs: $out"
    diff -r "$src/samples/original/docs" "$work/restored/docs" || fail "restored docs differ"
fi
echo "archive ok: $name.zip"
