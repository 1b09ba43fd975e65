#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring (Secret Service),
# so that keychain tests never touch the user's own keyring. Without the tools it runs the command
# with ORVEXQ7_NO_KEYRING set, and the tests skip with that reason.
set -euo pipefail

if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
    ORVEXQ7_NO_KEYRING="dbus-run-session or gnome-keyring-daemon is not installed" exec "$@"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# shellcheck disable=SC2016
dbus-run-session -- bash -c '
    printf "orvexq7-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 ||
        export ORVEXQ7_NO_KEYRING="gnome-keyring-daemon could not start"
    exec "$@"
' with-keyring "$@"
