#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running need, when missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # The fuzz build: clang with libFuzzer and the sanitizers' runtimes, and the symbolizer that
    # turns their reports' addresses into file names and lines
    clang libclang-rt-14-dev llvm clang-format
    fonts-open-sans
    xvfb xauth
    xdg-utils
    locales
    # Dropbox: the system keychain, and a private Secret Service for its tests
    qtkeychain-qt6-dev dbus gnome-keyring libsecret-tools
    # Installing and packaging: man pages, shell completion, the Debian package and its checks
    help2man bash-completion dpkg-dev desktop-file-utils appstream lintian
    # The Python module, its tests and its type check
    pybind11-dev python3-dev python3-pytest mypy
)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, for the tests that check numbers keep "." whatever the locale.
if ! locale -a 2>/dev/null | grep -i '^de_DE\.utf-\?8$' >/dev/null; then
    echo "Generating the de_DE.UTF-8 locale"
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
