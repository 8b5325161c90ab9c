#!/usr/bin/env bash
# Installs everything Plovik needs on a fresh Debian 12 machine. Safe to run again: it only calls
# apt-get when a package is missing, and only generates the test locale when it is not there yet.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
    libsimdjson-dev libsqlitecpp-dev libsqlite3-dev libicu-dev libfmt-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    locales tzdata python3 jq time
    qt6-base-dev qt6-svg-dev libqcustomplot-dev
    fonts-inter fonts-jetbrains-mono fonts-material-design-icons-iconfont python3-fonttools
    xvfb xauth poppler-utils dbus
    desktop-file-utils appstream lintian debootstrap dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi

# The number formatting tests run under a German locale, whose decimal separator is a comma; the app's tests
# and screenshots under en_US.
for name in de_DE en_US; do
    if ! locale -a 2>/dev/null | grep -qiE "^${name}\.utf-?8\$"; then
        echo "setup: generating the ${name}.UTF-8 locale"
        "${sudo_cmd[@]}" localedef -i "$name" -f UTF-8 "${name}.UTF-8"
    fi
done

command -v python3 >/dev/null || { echo "setup: python3 is missing" >&2; exit 1; }
