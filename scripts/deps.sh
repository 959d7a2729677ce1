#!/usr/bin/env bash
# Installs the Debian packages Loomia needs to build, run and test, skipping
# those already installed.  Debian 12 or later, as root (or with sudo).
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config clang-format
    # the fuzz targets: clang with libFuzzer and the sanitizer runtimes
    clang libclang-rt-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libxcb1-dev libgl-dev
    # Qt's own texts (file dialogs, standard buttons) in the interface language
    qt6-translations-l10n
    # the X11 drag-out test: a private X server and synthetic input
    xvfb libxcb-xtest0-dev
    liblzma-dev zlib1g-dev liblz4-dev libbz2-dev libdynamite-dev libssl-dev libdeflate-dev
    # archive tools the engine drives
    7zip unar lzip brotli zstd lrzip libarchive-tools xorriso
    # independent tools the tests make archives with
    zip unzip pax cpio python3
    # the window-system tests and the start-up bench: X11 with and without a
    # compositor, Wayland, pointer and keyboard input
    xvfb xcompmgr weston qt6-wayland xdotool x11-utils
    # the tray the program tests put the tray icon in
    trayer
    # the installed launcher checked and started as a desktop does
    desktop-file-utils libglib2.0-bin
    # the update end-to-end test drives the program over the accessibility bus
    dbus-daemon at-spi2-core
    # the windows test: a window manager, and a screen reader's view from Python
    openbox python3-pyatspi
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
