#!/usr/bin/env bash
# Builds every target that builds for Windows so far (mingw-w64, cmake/mingw-w64.cmake) in build-windows/
# and runs their tests under wine, inside a virtual X server (windows need one) and with a wine server
# kept running for the whole run (each test process then starts in a fraction of a second).
# Usage: scripts/test-windows.sh [ctest arguments, e.g. -L terminate]
# The wine prefix lives in build-windows/wine (made on the first run, about ten seconds).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
jobs=$(nproc)

# Labels that have tests in the Windows build; a run limited to other labels has nothing to do here.
windowsLabels=(core crypt transfer restore startup cli terminate package)
# Labels whose tests run peer tools through PeerRun: their Linux build records those runs first.
recordedLabels=(transfer restore)
recordLabels=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
        -L | --label-regex) regex=${args[i + 1]:-} ;;
        -L* ) regex=${args[i]#-L} ;;
        *) continue ;;
    esac
    matched=
    for label in "${windowsLabels[@]}"; do [[ $label =~ $regex ]] && matched=1; done
    for label in "${recordedLabels[@]}"; do [[ $label =~ $regex ]] && recordLabels+=("$label"); done
    recordedLabels=("${recordLabels[@]}")
    if [[ -z $matched ]]; then
        echo "test-windows.sh: no Windows tests for the labels '$regex'"
        exit 0
    fi
done

for tool in x86_64-w64-mingw32-g++-posix wine wineserver winepath xvfb-run python3 7z gzip zip; do
    command -v "$tool" >/dev/null || { echo "test-windows.sh: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"

export WINEPREFIX=$build/wine
export WINEDEBUG=-all
# No prompts to install Mono or Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    wineboot --init >/dev/null 2>&1
    # Without a window manager wine waits about two seconds for every managed window that closes.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
fi

# What the peer tools make, which the tests cannot start under wine: made here, read by the tests from the
# folder QV_PEER_FIXTURES names (a Windows path; ctest hands the variable on to each test).
python3 tests/support/make-peer-fixtures.py "$build/peer-fixtures"

# The peer runs of the tests that start peers through PeerRun: their Linux build runs them and records what
# each peer made, said and ended with; the Windows build plays that back where the files match.
if ((${#recordedLabels[@]})); then
    [[ -f build/build.ninja ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    targets=()
    for label in "${recordedLabels[@]}"; do targets+=("qv_${label}_tests"); done
    cmake --build build -j "$jobs" --target "${targets[@]}"
    labelRegex=$(IFS='|'; echo "^(${recordedLabels[*]})\$")
    (cd build && QV_PEER_RECORD="$build/peer-fixtures" ctest --output-on-failure -j "$jobs" -L "$labelRegex")
fi

QV_PEER_FIXTURES=$(winepath -w "$build/peer-fixtures" 2>/dev/null)
export QV_PEER_FIXTURES

# Inside the virtual X server: a warm wine server for the whole run, stopped again at its end.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    trap "wineserver -k 2>/dev/null || true" EXIT
    wineserver -p 2>/dev/null || true  # one may be running already for this prefix
    wine cmd /c exit 0 >/dev/null 2>&1
    cd "$1" && shift
    ctest --output-on-failure -j "$(nproc)" "$@"
' test-windows "$build" "${args[@]}"
