#!/usr/bin/env bash
# cmake --install into a fresh prefix: the programs, the catalogs, the desktop entry and the icon are
# where they belong, and an installed program finds its catalogs there.
# Usage: install-test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/qvrestore bin/qvrestore-cli \
         share/applications/qvrestore.desktop share/icons/hicolor/scalable/apps/qvrestore.svg; do
    [[ -e $prefix/$f ]] || { echo "missing: $f" >&2; exit 1; }
done
for lang in de fr; do
    for domain in default units dialogs; do
        f=share/qvrestore/locale/$lang/LC_MESSAGES/$domain.mo
        [[ -e $prefix/$f ]] || { echo "missing: $f" >&2; exit 1; }
    done
done
[[ ! -e $prefix/bin/locale ]] || { echo "catalogs beside the installed programs" >&2; exit 1; }
desktop-file-validate "$prefix/share/applications/qvrestore.desktop"

# The installed command line speaks German from the installed catalogs.
work=$prefix/work
mkdir -p "$work/empty" "$work/target"
out=$(cd "$work" && LANGUAGE=de "$prefix/bin/qvrestore-cli" dir --target "$work/target" --yes "$work/empty" 2>&1 || true)
grep -q "Dateien kopiert" <<<"$out" || { echo "not German: $out" >&2; exit 1; }
echo "installed layout ok"
