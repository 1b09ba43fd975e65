#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a normal build and
# once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== formatting"
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench fuzz -name '*.cpp' -o -name '*.h')
if [ -n "$files" ]; then
    # shellcheck disable=SC2086
    clang-format --dry-run -Werror $files
fi

echo "== layering"
./scripts/check-layering.sh

echo "== build"
# The Python module is built for Debian's own python3, whichever python3 comes first in PATH.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEXQ7_WERROR=ON \
    -DORVEXQ7_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build -j "$jobs"

echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

echo "== package"
# The Debian package, unpacked into a temporary root: its programs must run from there alone,
# and its menu entry and metainfo must pass the desktop's own validators.
rm -rf build/package
(cd build && cpack -G DEB >/dev/null)
deb=$(echo build/package/orvexq7-control_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
for tool in orvexq7ctl orvexq7sim orvexq7; do
    env -u LD_LIBRARY_PATH "$root/usr/bin/$tool" --help >/dev/null
done
for file in share/man/man1/orvexq7ctl.1 share/man/man1/orvexq7sim.1 \
    share/icons/hicolor/scalable/apps/org.orvexq7.Control.svg \
    share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/org.orvexq7.Control.png; do
    [ -s "$root/usr/$file" ] || { echo "package: /usr/$file is missing" >&2; exit 1; }
done
# The installed module, imported from the unpacked root alone.
env -u LD_LIBRARY_PATH PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -c \
    'import orvexq7, sys; sys.exit(not orvexq7.__file__.startswith(sys.argv[1]))' "$root"
[ -s "$root/usr/lib/python3/dist-packages/orvexq7.pyi" ] || {
    echo "package: the module's stub is missing" >&2
    exit 1
}
desktop-file-validate "$root/usr/share/applications/org.orvexq7.Control.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.orvexq7.Control.metainfo.xml" >/dev/null
depends=$(dpkg-deb -f "$deb" Depends)
if [[ "$depends" != *libqt6core6* ]] || [[ "$depends" == *fonts-open-sans* ]]; then
    echo "package: unexpected Depends: $depends" >&2
    exit 1
fi

echo "== build with sanitizers"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEXQ7_SANITIZE=ON -DORVEXQ7_WERROR=ON \
    -DORVEXQ7_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"

echo "== tests with sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 600
