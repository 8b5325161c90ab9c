#!/usr/bin/env bash
# Runs every benchmark briefly on a small generated corpus, so that they keep working.
set -euo pipefail
build=${1:-build/release}
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$build/bench/make_corpus" "$corpus/corpus" --mb 8 --files 40 --seed 1 >/dev/null
for b in "$build"/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    PLOVIK_CORPUS="$corpus/corpus" PLOVIK_BENCH_DIR="$corpus" "$b" --benchmark_min_time=0.05
done
echo "== dense_line"
for shape in dense plain; do "$build/bench/dense_line" --mb 4 --shape "$shape" --work "$corpus"; done
