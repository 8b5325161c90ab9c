#!/usr/bin/env bash
# Re-measures every performance figure Plovik has a target for, in one run on this machine, and prints them as
# one table against their targets. Release build; one-core figures are pinned with taskset to the last core.
#
#   bash bench/measure-all.sh [WORKDIR]
#
# WORKDIR (default /tmp/plovik-measure) keeps the generated 1 GB corpus, the 10,000-file corpus and the
# million-reply store between runs; set PLOVIK_STORE to use a store made earlier with make_store (measured on a
# copy), and PLOVIK_JOBS to cap the build's parallel jobs (all cores by default). The first run
# generates them (a few minutes); later runs take about ten minutes. Timings on a shared machine move with its
# load: compare figures of one run with each other, and rerun a figure that looks off.
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-/tmp/plovik-measure}
mkdir -p "$work"
cores=$(nproc)
one=$((cores - 1))
pin=(taskset -c "$one")

cmake --preset release >/dev/null
cmake --build --preset release -j "${PLOVIK_JOBS:-$cores}" >/dev/null
bin=build/release/bench
audit=build/release/tools/plovik-audit

[ -d "$work/corpus1g" ] || "$bin/make_corpus" "$work/corpus1g" --mb 1000 --files 2000 --seed 1 >/dev/null
[ -d "$work/c10k" ] || "$bin/make_corpus" "$work/c10k" --mb 200 --files 10000 --seed 2 >/dev/null
store=$work/store1m.sqlite
if [ -n "${PLOVIK_STORE:-}" ]; then
    # A store made earlier is measured on a copy: opening a store may write to it.
    cp "$PLOVIK_STORE" "$work/store-given.sqlite"
    store=$work/store-given.sqlite
elif [ ! -f "$store" ]; then
    mkdir -p "$work/make_store"
    "$bin/make_store" "$store" --work "$work/make_store" --parallel "$cores" >/dev/null
fi

out="$work/results"
rm -rf "$out"
mkdir -p "$out"
gbench() {  # name binary [args...]: one Google Benchmark binary, its JSON kept for the table
    local name=$1
    shift
    "$@" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=json \
        >"$out/$name.json" 2>"$out/$name.err"
}

echo "measure-all: reading, scanning and auditing the 1 GB corpus" >&2
PLOVIK_CORPUS="$work/corpus1g" gbench reader "${pin[@]}" "$bin/reader_bench" --benchmark_filter='readFiles'
for p in 1 "$cores"; do
    rm -f "$work/scan.sqlite"*
    if [ "$p" = 1 ]; then
        "${pin[@]}" "$bin/scan_folder" "$work/corpus1g" "$work/scan.sqlite" --parallel 1 >"$out/scan1.txt"
    else
        "$bin/scan_folder" "$work/corpus1g" "$work/scan.sqlite" --parallel "$p" >"$out/scanN.txt"
    fi
done
rm -f "$work/c10k.sqlite"*
"$bin/scan_folder" "$work/c10k" "$work/c10k.sqlite" --parallel "$cores" >/dev/null
"$bin/scan_folder" "$work/c10k" "$work/c10k.sqlite" --parallel "$cores" >"$out/rescan.txt"
/usr/bin/time -f "%e %M" -o "$out/audit.time" "$audit" "$work/corpus1g" >/dev/null
"$bin/dense_line" --mb 50 --shape dense --work "$work" >"$out/dense.txt"
"$bin/dense_line" --mb 50 --shape plain --work "$work" >"$out/plain.txt"

echo "measure-all: the million-reply store" >&2
"${pin[@]}" "$bin/load_chats" "$store" --connections 1 --repeat 3 >"$out/load1.txt"
"$bin/load_chats" "$store" --repeat 3 >"$out/load5.txt"
export PLOVIK_STORE=$store
gbench analysis "${pin[@]}" "$bin/analysis_bench" --benchmark_filter='analysisAndSummaries|chatSummaries|chatDetail'
gbench findings "${pin[@]}" "$bin/findings_bench" --benchmark_filter='fourPeriods|whatIfReplay'
gbench plans "${pin[@]}" "$bin/plans_bench" --benchmark_filter='planMoney|planComparison'
gbench report "${pin[@]}" "$bin/report_bench" --benchmark_filter='OwnWork'
gbench nudges "${pin[@]}" "$bin/nudges_bench" --benchmark_filter='statusLine'
if [ -x "$bin/rebuild" ]; then "$bin/rebuild" "$store" >"$out/rebuild.txt"; fi

# The application's benchmarks, offscreen, each over its own copy of the store. What runs on the GUI thread alone is
# pinned to one core; what hands work to the pools and measures the GUI thread meanwhile runs on every core, as the
# program does.
echo "measure-all: the application over the million-reply store" >&2
export QT_QPA_PLATFORM=offscreen
app() {  # name pinned|all binary [args...]
    local name=$1 where=$2 binary=$3
    shift 3
    [ -x "$bin/$binary" ] || return 0
    cp "$store" "$work/app-copy.sqlite"
    if [ "$where" = pinned ]; then
        PLOVIK_STORE="$work/app-copy.sqlite" gbench "$name" "${pin[@]}" "$bin/$binary" "$@"
    else
        PLOVIK_STORE="$work/app-copy.sqlite" gbench "$name" "$bin/$binary" "$@"
    fi
    rm -f "$work/app-copy.sqlite"*
}
app app all app_bench
app dashboard all dashboard_bench
app findings_view pinned findings_view_bench
app chats pinned chats_bench
app chat_detail pinned chat_detail_bench
app trend all trend_bench
app trend_markers all trend_markers_bench
app what_if all what_if_bench
app compare_plans all compare_plans_bench
app starting_weight pinned starting_weight_bench
app export pinned export_bench
app nudges_screen pinned nudges_screen_bench
app help_window pinned help_window_bench
app chart pinned chart_bench
app chat_map pinned chat_map_bench
app format pinned format_bench
if [ -x "$bin/rebuild_stalls" ]; then "$bin/rebuild_stalls" "$store" >"$out/rebuild_stalls.txt"; fi

echo "measure-all: $(uptime | sed 's/.*load average/load average/') on $cores cores" >&2
python3 bench/measure_table.py "$out" "$cores"
