#!/usr/bin/env bash
# Runs every benchmark briefly on a small generated corpus, so that they keep working, and checks that a scan
# under a file-size limit fails with a message.
set -euo pipefail
build=${1:-build/release}
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$build/bench/make_corpus" "$corpus/corpus" --mb 8 --files 40 --seed 1 >/dev/null

# Under a file-size limit the store's writes fail: the scan must end with a message and status 1, not be
# killed by SIGXFSZ (status 153, nothing said).
status=0
(ulimit -f 64 && exec "$build/bench/scan_folder" "$corpus/corpus" "$corpus/limited.sqlite" --parallel 2) \
    >/dev/null 2>"$corpus/limited.err" || status=$?
if [ "$status" -ne 1 ] || [ ! -s "$corpus/limited.err" ]; then
    echo "scan_folder under ulimit -f 64: exit status $status (expected 1), stderr: $(cat "$corpus/limited.err")" >&2
    exit 1
fi
echo "== scan_folder under ulimit -f 64: $(head -n 1 "$corpus/limited.err")"
for b in "$build"/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    PLOVIK_CORPUS="$corpus/corpus" PLOVIK_BENCH_DIR="$corpus" "$b" --benchmark_min_time=0.05
done
echo "== dense_line"
for shape in dense plain; do "$build/bench/dense_line" --mb 4 --shape "$shape" --work "$corpus"; done
