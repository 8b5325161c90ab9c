#!/usr/bin/env bash
# Plovik's main job: builds the desktop application (release) and opens its window, passing on the arguments.
# The command-line audit of the logs stays a tool of its own: build/release/tools/plovik-audit FOLDER.
set -euo pipefail
cd "$(dirname "$0")/.."
# The window needs a graphical session: say so before minutes of building, not after.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "There is no display to open Plovik's window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "Run it from a desktop session, or on a virtual display: xvfb-run -a bash scripts/run.sh" >&2
    exit 1
fi
bash scripts/setup.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target plovik >&2
exec build/release/bin/plovik "$@"
