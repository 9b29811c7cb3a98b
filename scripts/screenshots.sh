#!/usr/bin/env bash
# Renders every window and dialog offscreen to PNG, in English, German and French (and English with a
# dark palette), with the Fusion style and DejaVu Sans, so the pictures are the same on every machine.
#   scripts/screenshots.sh [--docs] [OUTDIR]   (default: build/screenshots; builds what it needs in build/)
# Look at every picture: clipped texts, translations, layout. --docs also copies the pictures the
# README shows (the window during a run, the summary with errors, the directory picker, a search and
# a preview) into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
docs=false
if [[ ${1:-} == --docs ]]; then docs=true; shift; fi
out=${1:-build/screenshots}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target qv_gui_screenshots qv_catalogs
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="*.warning=false"

# Where a private mount namespace can be had, the backup lies in an empty /media of its own, so the
# tree shows a backup drive and nothing of this machine's temporary files; else in a temporary folder.
shoot() {
    if unshare -rm true 2>/dev/null; then
        unshare -rm sh -c 'mount -t tmpfs tmpfs /media && exec "$@" --in /media' sh "$@"
    else
        "$@"
    fi
}
for lang in en de fr; do
    shoot build/bin/qv_gui_screenshots "$out/$lang" "$lang"
done
shoot build/bin/qv_gui_screenshots "$out/en-dark" en dark
if $docs; then
    mkdir -p docs
    cp "$out/en/main-run.png" docs/window-run.png
    cp "$out/en/summary-details.png" docs/window-summary.png
    cp "$out/en/picker.png" docs/picker.png
    cp "$out/en/main-search.png" docs/window-search.png
    cp "$out/en/preview.png" docs/window-preview.png
fi
