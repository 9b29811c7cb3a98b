#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and benchmark. Idempotent.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake ninja-build pkg-config git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libisal-dev isal zlib1g-dev libssl-dev libacl1-dev acl
  libfmt-dev libcli11-dev libsimpleini-dev
  gettext
  qt6-base-dev qt6-svg-dev qt6-translations-l10n fonts-dejavu-core desktop-file-utils
  clang libclang-rt-14-dev
  p7zip-full zip unzip gzip libarchive-tools python3 time strace
  xvfb xauth
  libx11-dev libxft-dev libxrandr-dev libxtst-dev fonts-dejavu-core
  g++-mingw-w64-x86-64-posix wine libz-mingw-w64-dev libgnutls30
  dpkg-dev file lintian appstream pandoc man-db bash-completion
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
