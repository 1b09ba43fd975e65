#!/usr/bin/env bash
# Installs what is missing, builds every program and the Python module, starts the instrument
# simulator on loopback and opens the application connected to it. Closing the application
# stops the simulator.
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: run it under Xvfb instead, e.g. 'xvfb-run -s \"-screen 0 1280x900x24\" ./run.sh'." >&2
    exit 1
fi

./scripts/install-deps.sh
# Every program and the Python module (for Debian's own python3), as README's examples use them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEXQ7_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build -j "$(nproc)" --target orvexq7 orvexq7sim orvexq7ctl orvexq7_python

port=${ORVEXQ7_SIM_PORT:-2323}
log=$(mktemp)
build/bin/orvexq7sim --address 127.0.0.1 --port "$port" >"$log" 2>&1 &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true; rm -f "$log"' EXIT

# The simulator says when it accepts connections.
for _ in $(seq 50); do
    grep -q "listening on" "$log" && break
    kill -0 "$simulator" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
done
grep -q "listening on" "$log" || { echo "the simulator did not start" >&2; exit 1; }

build/bin/orvexq7 --connect "127.0.0.1:$port" "$@"
