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

echo "== types"
# README's Python example strictly, and the module's tests, against the package's own stub.
example=$(mktemp --suffix=.py)
python3 tests/cli/readme_examples.py python >"$example"
PYTHONPATH=build/python mypy --strict --no-incremental --cache-dir=/dev/null "$example"
MYPYPATH=tests/support PYTHONPATH=build/python mypy --no-incremental --cache-dir=/dev/null python/tests
rm -f "$example"

echo "== package"
# The Debian package, unpacked into a temporary root: its programs must run from there alone,
# and its menu entry and metainfo must pass the desktop's own validators.
rm -rf build/package
(cd build && cpack -G DEB >/dev/null)
deb=$(echo build/package/orvexq7-control_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
# Each program answers --help and --version from there alone, without a display.
version=$(sed -n 's/^project(OrvexQ7Control VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
for tool in orvexq7ctl orvexq7sim orvexq7; do
    env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        "$root/usr/bin/$tool" --help >/dev/null
    [ "$(env -u LD_LIBRARY_PATH -u DISPLAY "$root/usr/bin/$tool" --version)" = "$tool $version" ] || {
        echo "package: $tool --version is not \"$tool $version\"" >&2
        exit 1
    }
done
# The tool draws figures with its module from there alone, and starts without it otherwise.
figure=$(mktemp -d)
env -u LD_LIBRARY_PATH -u DISPLAY ORVEXQ7_DOCUMENTS_DIR="$figure" XDG_RUNTIME_DIR="$figure" \
    "$root/usr/bin/orvexq7ctl" describe resources/shipped/OrvexQ7TemporarySettings.orvexq7 \
    --png "$figure/figure.png" >/dev/null
[ -s "$figure/figure.png" ] || { echo "package: orvexq7ctl drew no figure" >&2; exit 1; }
rm -rf "$figure"
if objdump -p "$root/usr/bin/orvexq7ctl" | grep -q 'NEEDED.*libQt6Gui'; then
    echo "package: orvexq7ctl loads Qt Gui for every run" >&2
    exit 1
fi
python=usr/lib/python3/dist-packages/orvexq7
for file in share/man/man1/{orvexq7,orvexq7ctl,orvexq7sim}.1.gz \
    share/bash-completion/completions/{orvexq7,orvexq7ctl,orvexq7sim} \
    share/doc/orvexq7-control/{copyright,changelog.gz} \
    share/icons/hicolor/scalable/apps/org.orvexq7.Control.svg \
    share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/org.orvexq7.Control.png \
    ../$python/__init__.py ../$python/__init__.pyi; do
    [ -s "$root/usr/$file" ] || { echo "package: /usr/$file is missing" >&2; exit 1; }
done
[ -e "$root/$python/py.typed" ] || { echo "package: /$python/py.typed is missing" >&2; exit 1; }
for page in orvexq7 orvexq7ctl orvexq7sim; do
    for section in "EXIT STATUS" ENVIRONMENT FILES; do
        zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.SH \"\?$section\"\?$" || {
            echo "package: the man page of $page has no $section section" >&2
            exit 1
        }
    done
done
# The installed package, imported and type-checked from the unpacked root alone.
env -u LD_LIBRARY_PATH PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -c \
    'import orvexq7, sys; sys.exit(not orvexq7.__file__.startswith(sys.argv[1]))' "$root"
example=$(mktemp --suffix=.py)
python3 tests/cli/readme_examples.py python >"$example"
PYTHONPATH="$root/usr/lib/python3/dist-packages" mypy --strict --no-incremental \
    --cache-dir=/dev/null "$example"
rm -f "$example"
desktop-file-validate "$root/usr/share/applications/org.orvexq7.Control.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.orvexq7.Control.metainfo.xml" >/dev/null
depends=$(dpkg-deb -f "$deb" Depends)
if [[ "$depends" != *libqt6core6* ]] || [[ "$depends" != *xdg-utils* ]] ||
    [[ "$depends" == *fonts-open-sans* ]]; then
    echo "package: unexpected Depends: $depends" >&2
    exit 1
fi
recommends=$(dpkg-deb -f "$deb" Recommends)
if [[ "$recommends" == *wayland* ]] || [[ "$recommends" == *qml* ]]; then
    echo "package: Recommends pulls in more than the programs need: $recommends" >&2
    exit 1
fi
# Debian's checks: any error or warning fails (informational tags do not).
lintian --fail-on error,warning "$deb"

# Without a package: under /usr/local the module lands where Debian's python3 looks.
local_root=$(mktemp -d)
DESTDIR="$local_root" cmake --install build --prefix /usr/local >/dev/null
site=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_path("platlib", "posix_local"))')
env -u LD_LIBRARY_PATH PYTHONPATH="$local_root$site" /usr/bin/python3 -c 'import orvexq7' || {
    echo "cmake --install --prefix /usr/local: the module is not in $site" >&2
    exit 1
}
/usr/bin/python3 -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "$site" || {
    echo "Debian's python3 does not search $site" >&2
    exit 1
}
rm -rf "$local_root"

echo "== build with sanitizers"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEXQ7_SANITIZE=ON -DORVEXQ7_WERROR=ON \
    -DORVEXQ7_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"

echo "== tests with sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 600
