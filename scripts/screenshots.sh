#!/usr/bin/env bash
# Renders every window and dialog offscreen to PNG, in English, German and French (and English with a
# dark palette), with the Fusion style and DejaVu Sans, so the pictures are the same on every machine.
#   scripts/screenshots.sh [OUTDIR]      (default: build/screenshots; builds what it needs in build/)
# Look at every picture: clipped texts, translations, layout. docs/ keeps the two the README shows.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target qv_gui_screenshots qv_catalogs
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="*.warning=false"
for lang in en de fr; do
    build/bin/qv_gui_screenshots "$out/$lang" "$lang"
done
build/bin/qv_gui_screenshots "$out/en-dark" en dark
