#!/usr/bin/env bash
# Plovik's main job. Until the desktop application exists, that is the audit of the chat logs under
# ~/.claude/projects: a JSON report of replies, tokens and costs, printed on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target plovik-audit >&2
projects="$HOME/.claude/projects"
if [ ! -d "$projects" ]; then
    echo "There is no Claude Code projects folder at $projects: nothing to audit." >&2
    exit 1
fi
exec build/release/tools/plovik-audit "$projects" "$@"
