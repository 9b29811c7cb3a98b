#!/usr/bin/env bash
# The .deb as a user gets it: made by CPack from the build tree, unpacked into a scratch root with
# dpkg, the installed qvrestore-cli restoring the sample backup in German from the installed
# catalogs, every man page rendered by man without a warning, the metadata files valid, and lintian
# without errors.
# Usage: deb-test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
src=$(realpath "$2")
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$work/out/qvrestore_${version}_amd64.deb
[[ -f $deb ]] || fail "no $deb: $(ls "$work/out")"

# The dependencies come from the libraries the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libssl3 libstdc++6; do
    [[ $depends == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version"
# Loaded at run time, not linked: recommended beside the window (its SVG icons, the toolkit's texts).
if dpkg-deb -c "$deb" | grep -q "usr/bin/qvrestore$"; then
    [[ $(dpkg-deb -f "$deb" Recommends) == *libqt6svg6* ]] || fail "no Recommends: libqt6svg6"
fi

root=$work/root
dpkg -x "$deb" "$root"
has_gui=; [[ -e $root/usr/bin/qvrestore ]] && has_gui=1
expect=(usr/bin/qvrestore-cli usr/bin/qvterminate
        usr/share/man/man1/qvrestore-cli.1.gz usr/share/man/man1/qvterminate.1.gz
        usr/share/bash-completion/completions/qvrestore-cli
        usr/share/doc/qvrestore/copyright usr/share/doc/qvrestore/changelog.gz)
if [[ -n $has_gui ]]; then
    expect+=(usr/share/man/man1/qvrestore.1.gz usr/share/applications/qvrestore.desktop
             usr/share/icons/hicolor/scalable/apps/qvrestore.svg usr/share/metainfo/org.qvrestore.qvrestore.metainfo.xml)
fi
for lang in de fr; do
    for domain in default units dialogs; do expect+=("usr/share/qvrestore/locale/$lang/LC_MESSAGES/$domain.mo"); done
done
for f in "${expect[@]}"; do [[ -e $root/$f ]] || fail "missing in the package: $f"; done
[[ ! -e $root/usr/bin/locale ]] || fail "catalogs beside the installed programs"
cmp -s "$root/usr/share/bash-completion/completions/qvrestore-cli" "$src/completion/qvrestore-cli" ||
    fail "the installed completion differs from completion/qvrestore-cli"

# The installed program: its version, and the sample backup restored with German texts from the
# installed catalogs (nothing of the build tree is on its way).
cli=$root/usr/bin/qvrestore-cli
[[ $("$cli" --version) == "qvrestore-cli $version" ]] || fail "--version: $("$cli" --version)"
[[ $("$root/usr/bin/qvterminate" --version) == "qvterminate $version" ]] || fail "qvterminate --version"
# The version record survives the stripping of the packaged programs.
for program in "$root"/usr/bin/*; do
    LC_ALL=C grep -aq "FileVersion=$version" "$program" || fail "no version record in $(basename "$program")"
done
cp -r "$src/samples/backup" "$work/backup"
restore() {  # TARGET SOURCE: the German output of a restore that must succeed
    local status=0 out
    out=$(cd "$work" && LANGUAGE=de LC_ALL= LANG=C.UTF-8 "$cli" dir --target "$1" --yes \
        --password-file "$src/samples/password.txt" "$2" 2>/dev/null) || status=$?
    ((status == 0)) || fail "restore of $2: exit status $status: $out"
    grep -q "Dateien kopiert" <<<"$out" || fail "no German summary: $out"
}
restore "$work/restored" "$work/backup"
restore "$work/archive" "$work/backup/archive.zip"
diff -r "$src/samples/original/docs" "$work/restored/docs" || fail "restored docs differ"
cmp "$src/samples/backup/archive.zip" "$work/restored/archive.zip" || fail "archive copy differs"
diff -r "$src/samples/original/archive" "$work/archive" || fail "restored archive members differ"
help=$(LANGUAGE=de "$cli" --help)
grep -q "stellt Dateien aus Quorvel-Sicherungen wieder her" <<<"$help" || fail "no German help"

# Every man page renders without a warning (man's own check, as lintian runs it).
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
    zcat "$page" | grep -q "QvRestore $version" || fail "$(basename "$page") names no version"
done

if [[ -n $has_gui ]]; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.qvrestore.qvrestore.metainfo.xml"
    desktop-file-validate "$root/usr/share/applications/qvrestore.desktop"
fi

# lintian: errors fail the test; the warnings left are printed (and listed in the README).
lintian --fail-on error --display-info "$deb" | tee "$work/lintian.log"
echo "package ok: $(basename "$deb")"
