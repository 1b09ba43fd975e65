#!/usr/bin/env bash
# Each folder includes only the folders below it. Inside the core, from the bottom: util,
# protocol, format, link, model, files, notebook, session (the store and start-up). The link
# knows nothing of settings, the core nothing of the application, the display layer nothing of
# either, and the core names no cloud provider.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed() {
    case "$1" in
        core/util) echo "core/util" ;;
        core/protocol) echo "core/util core/protocol" ;;
        core/format) echo "core/util core/protocol core/format" ;;
        core/link) echo "core/util core/protocol core/format core/link" ;;
        core/model) echo "core/util core/protocol core/format core/link core/model" ;;
        core/files) echo "core/util core/protocol core/format core/link core/model core/files" ;;
        core/notebook) echo "core/util core/protocol core/format core/link core/model core/files core/notebook" ;;
        core/session) echo "core/util core/protocol core/format core/link core/model core/files core/notebook core/session" ;;
        display) echo "display" ;;
        sim) echo "sim core/util core/protocol core/link" ;;
        ctl) echo "ctl core/util core/protocol core/format core/link core/model core/files core/notebook" ;;
        dropbox) echo "dropbox core" ;;
        app) echo "app core display dropbox" ;;
        *) echo "" ;;
    esac
}

status=0
while IFS= read -r file; do
    rel=${file#src/}
    folder=$(dirname "$rel")
    case "$folder" in
        core/*) layer=$(echo "$folder" | cut -d/ -f1-2) ;;
        *) layer=$(echo "$folder" | cut -d/ -f1) ;;
    esac
    ok=$(allowed "$layer")
    [ -n "$ok" ] || continue
    while IFS= read -r included; do
        target=$(dirname "$included")
        case "$target" in
            core/*) target=$(echo "$target" | cut -d/ -f1-2) ;;
            *) target=$(echo "$target" | cut -d/ -f1) ;;
        esac
        fine=no
        for a in $ok; do
            if [ "$target" = "$a" ] || { [ "$a" = core ] && [[ "$target" == core/* ]]; }; then fine=yes; fi
        done
        if [ "$fine" = no ]; then
            echo "layering: $file includes \"$included\"" >&2
            status=1
        fi
    done < <(sed -n 's/^#include "\([^"]*\/[^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'src/*.cpp' 'src/*.h' 2>/dev/null || find src -name '*.cpp' -o -name '*.h')

if grep -rlni 'dropbox' src/core; then
    echo "layering: the core names a cloud provider in the files above" >&2
    status=1
fi
exit $status
