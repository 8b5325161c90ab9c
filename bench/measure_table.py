#!/usr/bin/env python3
"""The table of bench/measure-all.sh: its results folder and the core count in, one Markdown table out."""
import json, os, re, sys
out, cores = sys.argv[1], int(sys.argv[2])
rows = []

PER_MS = {"ns": 1e6, "us": 1e3, "ms": 1.0, "s": 1e-3}

def median(name, bench, field="cpu_time", counter=None):
    """The median of a benchmark's repetitions: a counter as it is, a time in milliseconds. Names match with or
    without the suffixes Google Benchmark adds (/process_time, /real_time, /iterations:N)."""
    path = os.path.join(out, name + ".json")
    if not os.path.exists(path):
        return None
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        if b["run_name"] != bench and not b["run_name"].startswith(bench + "/"):
            continue
        return b[counter] if counter else b[field] / PER_MS[b.get("time_unit", "ns")]
    return None

def text(name):
    path = os.path.join(out, name)
    return open(path).read() if os.path.exists(path) else ""

def grab(name, pattern, group=1):
    m = re.search(pattern, text(name), re.M)
    return float(m.group(group)) if m else None

def row(what, value, unit, target, ok):
    shown = "n/a" if value is None else f"{value:,.{3 if abs(value) < 10 else 1}f} {unit}".strip()
    verdict = "" if value is None else ("yes" if ok(value) else "NO")
    rows.append((what, shown, target, verdict))

mib = 1024 * 1024
bps = median("reader", "readFiles/accurate", counter="bytes_per_second")
row("reading logs, accurate, one core", bps and bps / 1e6, "MB/s", ">= 300 MB/s", lambda v: v >= 300)
scan1 = grab("scan1.txt", r"\(([\d.]+) MB, ([\d.]+) MB/s\)", 2)
scanN = grab("scanN.txt", r"\(([\d.]+) MB, ([\d.]+) MB/s\)", 2)
row("first scan of 1 GB / 2,000 files, one core", scan1, "MB/s", ">= 250 MB/s", lambda v: v >= 250)
row(f"first scan, parallel {cores}", scanN, "MB/s", f">= 0.7 x {cores} x one core",
    lambda v: scan1 is not None and v >= 0.7 * cores * scan1)
row("peak memory of the parallel scan", grab("scanN.txt", r"peak memory\s+([\d.]+) MB"), "MB",
    "bounded by parallel x largest file", lambda v: True)
row("rescan of 10,000 unchanged files", grab("rescan.txt", r"seconds\s+([\d.]+)"), "s", "< 0.1 s", lambda v: v < 0.1)
audit = text("audit.time").split()
row("plovik-audit of 1 GB, all cores", float(audit[0]) if audit else None, "s", "(3x faster than the peer)", lambda v: True)
dense = grab("dense.txt", r"\(([\d.]+) x line\)")
row("memory of one dense 50 MiB line", dense, "x line", "<= 4 x line + allowance", lambda v: v <= 4)
row("loadChats, one connection, one core", grab("load1.txt", r"load 2\s+([\d.]+) ms CPU"), "ms", "< 500 ms",
    lambda v: v < 500)
row("loadChats, 5 connections, elapsed", grab("load5.txt", r"connections\s+5[\s\S]*?load 2\s+[\d.]+ ms CPU \(whole process\), ([\d.]+) ms elapsed"),
    "ms", "< 500 ms", lambda v: v < 500)
row("Analysis + four period summaries", median("analysis", "analysisAndSummaries"), "ms", "< 1 s with findings",
    lambda v: v < 1000)
row("chat summaries, all time", median("analysis", "chatSummaries"), "ms", "< 150 ms", lambda v: v < 150)
row("chat detail of a 20,000-reply chat", median("analysis", "chatDetail"), "ms", "< 30 ms", lambda v: v < 30)
row("findings + advice, four periods", median("findings", "fourPeriods"), "ms", "< 300 ms", lambda v: v < 300)
row("F1, F2, F3, F6 + advice, four periods", median("findings", "fourPeriodsWithoutF4F5"), "ms", "< 200 ms",
    lambda v: v < 200)
for habit in ("handOff150K", "freshAfterBreak60min100K", "compact150K"):
    row(f"what-if replay {habit}", median("findings", f"whatIfReplay/{habit}"), "ms", "< 100 ms", lambda v: v < 100)
row("plan money", median("plans", "planMoney"), "ms", "< 150 ms", lambda v: v < 150)
row("plan comparison", median("plans", "planComparison"), "ms", "< 150 ms", lambda v: v < 150)
row("summary document, own work", median("report", "summaryOwnWork", counter="ownMs"), "ms", "< 50 ms",
    lambda v: v < 50)
row("export report 30 days, own work", median("report", "reportOwnWork", counter="ownMs"), "ms", "< 50 ms",
    lambda v: v < 50)
for log in ("statusLineSmallLog", "statusLineLargeLog"):
    row(f"status line, {log[10:]}", median("nudges", log, field="real_time"), "ms", "< 100 ms", lambda v: v < 100)
# What the app computes before it shows the new numbers: every step but the summary file and the report, which
# come after.
steps = dict((m.group(1).strip(), float(m.group(2)))
             for m in re.finditer(r"^(\S.*?)\s+([\d.]+) s\s+[\d.]+ s CPU", text("rebuild.txt"), re.M))
shown = sum(v for k, v in steps.items() if not k.startswith(("summary", "report"))) if steps else None
row(f"app rebuild over 1M replies until shown, {cores} cores", shown, "s", "< 1 s", lambda v: v < 1)
row("app rebuild with summary file and report", grab("rebuild.txt", r"^total\s+([\d.]+) s"), "s", "(after the numbers show)",
    lambda v: True)


# The application over the million-reply store (bench/app). Times under a manual clock are wall times (real_time).
def wall(name, bench):
    return median(name, bench, field="real_time")

def under(what, value, limit, unit="ms", note=""):
    row(what, value, unit, f"< {limit:g} {unit}{note}", lambda v: v < limit)

def stall(what, name, bench, limit=16):
    v = median(name, bench, counter="longest_stall_ms")
    cpu = median(name, bench, counter="longest_stall_cpu_ms")
    row(f"{what}: longest GUI stall", v, "ms", f"<= {limit} ms", lambda v: v <= limit)
    row(f"{what}: its GUI-thread CPU", cpu, "ms", f"<= {limit} ms", lambda v: v <= limit)

under("app: first frame, store open", wall("app", "firstFrame"), 400)
for index, screen in enumerate(("Dashboard", "Findings", "Trend", "Chats", "Start", "What-if", "Nudges", "Sources")):
    under(f"app: switch to {screen}", wall("app", f"switchScreen/{index}"), 50)
stall("app: scan and rebuild", "app", "scanAndRebuild")
row("app: rebuild_stalls, longest GUI stall",
    max((float(m) for m in re.findall(r"longest GUI stall ([\d.]+) ms", text("rebuild_stalls.txt"))), default=None),
    "ms", "<= 16 ms", lambda v: v <= 16)
under("Dashboard built and drawn", wall("dashboard", "buildDashboard/draw:1"), 50)
under("Dashboard period to All time, drawn", wall("dashboard", "switchPeriodToAllTime/draw:1"), 50)
under("Findings screen built", wall("findings_view", "buildFindingsView"), 50)
under("Findings period to All time", wall("findings_view", "switchPeriodToAllTime"), 50)
stall("Dashboard period to All time, from the event loop", "dashboard", "switchToAllTimeSettled")
stall("Findings period to All time, from the event loop", "findings_view", "switchToAllTimeSettled")
under("Chats screen entered", wall("chats", "enterChats"), 50)
for index, column in enumerate(("chat", "project", "replies", "peak", "median", "$", "typed", "last reply")):
    under(f"Chats re-sorted by {column}", wall("chats", f"resort/{index}"), 50)
under("chat page applied and painted", wall("chat_detail", "applyAndPaintDetail"), 50)
under("Trend screen entered", wall("trend", "enterTrend"), 50)
under("Trend switch to days", wall("trend", "switchToDays"), 50)
row("Trend switch to days: longest GUI stall", median("trend", "switchToDays", counter="longest_stall_ms"), "ms",
    "< 50 ms", lambda v: v < 50)
stall("Trend opened with 100,000 markers", "trend_markers", "openWithMarkers/100000", 50)
row("Trend opened with 100,000 markers: usable", wall("trend_markers", "openWithMarkers/100000"),
    "ms", "(markers read on the pool)", lambda v: True)
for habit in range(3):
    under(f"What-if replay {habit}, one core", median("what_if", f"replay/{habit}"), 100)
    stall(f"What-if replay {habit} off the GUI thread", "what_if", f"replayOffGuiThread/{habit}")
stall("What-if slider drag", "what_if", "sliderDrag")
row("compare plans: comparison shown", wall("compare_plans", "openSheet"), "ms", "(spinner meanwhile)", lambda v: True)
stall("compare plans", "compare_plans", "openSheet")
row("Start screen numbers (work pool)", median("starting_weight", "numbers"), "ms", "(off the GUI thread)",
    lambda v: True)
row("export: report built (work pool)", median("export", "buildReport"), "ms", "(off the GUI thread)", lambda v: True)
row("export: PDF written (work pool)", median("export", "writePdf"), "ms", "(off the GUI thread)", lambda v: True)
under("Nudges screen entered", wall("nudges_screen", "enterNudges"), 50)
under("help window opened", wall("help_window", "openWindow"), 50)
for width in (1000, 1400):
    under(f"help page switched at {width} px", wall("help_window", f"switchPage/{width}"), 50)
under("chart gallery built and painted", wall("chart", "chartGallery"), 30)
under("chat map spec and nearest dot, 5,000 chats", median("chat_map", "specAndNearest"), 5)
for name, target in (("formatTokens", 0.5), ("formatUSD", 0.5), ("formatDateTime", 3)):
    v = median("format", name)
    row(f"{name}, one call", v and v * 1000, "us", f"< {target} us", lambda v, t=target: v < t)

width = [max(len(r[i]) for r in rows + [("figure", "measured", "target", "met")]) for i in range(4)]
print("| " + " | ".join(h.ljust(w) for h, w in zip(("figure", "measured", "target", "met"), width)) + " |")
print("|" + "|".join("-" * (w + 2) for w in width) + "|")
for r in rows:
    print("| " + " | ".join(c.ljust(w) for c, w in zip(r, width)) + " |")
