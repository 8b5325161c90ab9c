#!/usr/bin/env python3
"""All-time totals of the real chat logs, and the figures of a few chats, worked out without the program, for
RealDataTest.cpp and ChatRealDataTest.cpp.

Reads every .jsonl file under the folder given (default ../shared/realdata from the repository) the way the
scanner does (an unterminated last line is held back, "<synthetic>" replies are left out, a repeated message
id only raises the first reply's final output count), keeps one file per chat key as the store does (most
replies, then the larger file, then the path), and then applies the accurate rules: files with ".orphaned-"
in their path are dropped and a reply id already met in an earlier file (path order) is dropped. Prices are
the test table of RealDataSupport.h, applied with the same grouping of floating-point operations.

For the plan figures (PlanRealDataTest.cpp) it also takes the priced replies in time order and works out, for now
at 2026-07-24T00:00Z, the 90-day window's dollars and month, and the month measured from the hand-made readings
file tests/data/plans/limits.jsonl.

Per chat (CHATS below) it prints the all-time figures of a chat row: replies kept, typed messages (user lines
whose "origin" kind is "human", not marked isMeta, with a readable time and at least one character of typed
text once white space is stripped), the largest context (input + cache read + cache write), total tokens
(context + final output of every reply) and dollars (each priced reply's five parts summed, added in order).
"""

import json
import os
import sys

PRICES = [  # prefix, input, output, cacheRead, cacheWrite5m, cacheWrite1h, tierAbove, aboveMultiplier
    ("claude-opus-4-6", 5, 25, 0.5, 6.25, 10, None, None),
    ("claude-opus-4-7", 5, 25, 0.5, 6.25, 10, None, None),
    ("claude-sonnet-4", 3, 15, 0.3, 3.75, 6, None, None),
    ("claude-sonnet-4-5", 3.3, 16.5, 0.33, 4.125, 6.6, None, None),
    ("claude-fable-5", 2, 10, 0.2, 2.5, 4, 200000, 2.0),
]
FAST, US, WEB = 2.0, 1.1, 0.01
INT64 = 2**63


def count(obj, key):
    v = obj.get(key) if isinstance(obj, dict) else None
    if isinstance(v, bool):
        return int(v)
    if isinstance(v, (int, float)):
        r = int(v)
        return r if -INT64 <= r < INT64 else 0
    return 0


def text(obj, key):
    v = obj.get(key) if isinstance(obj, dict) else None
    return v if isinstance(v, str) else None


def days_from_civil(y, m, d):
    y -= m <= 2
    era = (y if y >= 0 else y - 399) // 400
    yoe = y - era * 400
    doy = (153 * (m + (-3 if m > 2 else 9)) + 2) // 5 + d - 1
    doe = yoe * 365 + yoe // 4 - yoe // 100 + doy
    return era * 146097 + doe - 719468


def instant(ts):
    """Microseconds of a log timestamp: fields at fixed positions, up to six fraction digits, optional offset."""
    if not isinstance(ts, str) or len(ts) < 19:
        return None
    try:
        y, mo, d = int(ts[0:4]), int(ts[5:7]), int(ts[8:10])
        h, mi, s = int(ts[11:13]), int(ts[14:16]), int(ts[17:19])
    except ValueError:
        return None
    frac, pos = 0, 19
    if len(ts) > 19 and ts[19] == ".":
        pos = 20
        digits = ""
        while pos < len(ts) and ts[pos].isdigit():
            digits += ts[pos]
            pos += 1
        frac = int((digits[:6]).ljust(6, "0"))
    offset = 0
    if pos < len(ts) and ts[pos] in "+-":
        oh, om = int(ts[pos + 1:pos + 3]), int(ts[pos + 4:pos + 6])
        offset = (oh * 3600 + om * 60) * (-1 if ts[pos] == "-" else 1)
    return (days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offset) * 1000000 + frac


def lines(data):
    """Terminated lines only (LF, CR or CR LF), as the scanner reads a file that may still be written."""
    out, start, i = [], 0, 0
    while i < len(data):
        c = data[i]
        if c in (10, 13):
            out.append(data[start:i])
            if c == 13 and i + 1 < len(data) and data[i + 1] == 10:
                i += 1
            start = i + 1
        i += 1
    return out


def read_chat(path):
    replies, seen, index = [], set(), {}
    with open(path, "rb") as f:
        data = f.read()
    for raw in lines(data):
        try:
            obj = json.loads(raw)
        except ValueError:
            continue
        if not isinstance(obj, dict) or text(obj, "type") != "assistant":
            continue
        message = obj.get("message") if isinstance(obj.get("message"), dict) else {}
        usage = message.get("usage")
        if not isinstance(usage, dict) or not usage:
            continue
        model = text(message, "model")
        if model == "<synthetic>":
            continue
        rid = text(message, "id")
        if rid is None:
            rid = text(obj, "requestId")
        if rid is None:
            rid = text(obj, "uuid")
        if rid in seen:
            if rid in index:
                r = replies[index[rid]]
                r["outputLast"] = max(r["outputLast"], count(usage, "output_tokens"))
            continue
        seen.add(rid)
        t = instant(obj.get("timestamp"))
        if t is None:
            continue
        creation = usage.get("cache_creation") if isinstance(usage.get("cache_creation"), dict) else {}
        stu = usage.get("server_tool_use") if isinstance(usage.get("server_tool_use"), dict) else {}
        index[rid] = len(replies)
        replies.append({
            "id": rid, "t": t, "model": model,
            "input": count(usage, "input_tokens"), "cacheRead": count(usage, "cache_read_input_tokens"),
            "cacheWrite": count(usage, "cache_creation_input_tokens"),
            "cacheWrite1h": count(creation, "ephemeral_1h_input_tokens"),
            "output": count(usage, "output_tokens"), "outputLast": count(usage, "output_tokens"),
            "speed": text(usage, "speed"), "geo": text(usage, "inference_geo"),
            "webSearches": count(stu, "web_search_requests"),
        })
    replies.sort(key=lambda r: r["t"])  # stable: equal times keep file order
    return replies, len(data)


def chat_key(rel):
    parts = rel.split("/")
    helper = "subagents" in parts
    name = parts[-1]
    stem = name[:-6] if name.endswith(".jsonl") else name
    return parts[-3] + "/" + stem if helper and len(parts) >= 3 else stem


def price(r):
    best = None
    for entry in PRICES:
        if r["model"] is not None and r["model"].startswith(entry[0]):
            if best is None or len(entry[0]) > len(best[0]):
                best = entry
    if best is None:
        return None
    _, ri, ro, rr, r5, r1, tier, mult = best
    context = r["input"] + r["cacheRead"] + r["cacheWrite"]
    if tier is not None and mult is not None and context > tier:
        ri, ro, rr, r5, r1 = ri * mult, ro * mult, rr * mult, r5 * mult, r1 * mult
    m = FAST if r["speed"] == "fast" else 1.0
    if r["geo"] == "us":
        m = m * US
    d = m / 1000000.0
    w5 = r["cacheWrite"] - r["cacheWrite1h"]
    return (d * (rr * float(r["cacheRead"])),
            d * (float(w5) * r5 + r1 * float(r["cacheWrite1h"])),
            (float(r["input"]) * ri) * d,
            d * (ro * float(r["outputLast"])),
            float(r["webSearches"]) * WEB)


NOW = 1784851200000000  # 2026-07-24T00:00:00Z
DAY = 86400000000


def dollars_between(series, after, up_to):
    return sum_in_order(usd for t, usd in series if after < t <= up_to)


def sum_in_order(values):
    total = 0.0
    for v in values:
        total += v
    return total


def plan_figures(series, readings_path):
    """The plan comparison's month and the plan money's readings month for now = NOW and a 90-day window.

    series: (t, dollars) of every priced reply, in chat and reply order; sorted here by time (stable)."""
    series = sorted(series, key=lambda p: p[0])
    window = [p for p in series if NOW - 90 * DAY <= p[0] <= NOW]
    total = sum_in_order(usd for _, usd in window)
    span = (NOW - window[0][0]) / DAY
    factor = 30.4375 if span <= 1 else 30.4375 / span
    print("plan window replies", len(window), "usd", repr(total), "first", window[0][0], "monthly", repr(total * factor))

    readings = []
    with open(readings_path, "rb") as f:
        for raw in f.read().splitlines():
            obj = json.loads(raw)
            readings.append((int(obj["t"] * 1000000.0), obj.get("seven_day")))
    readings.sort(key=lambda r: r[0])
    readings = [r for r in readings if r[1] is not None and r[0] <= NOW]
    recent = [r for r in readings if r[0] >= NOW - 28 * DAY]
    for tried in (recent, readings):
        points, usd, pairs = 0.0, 0.0, 0
        for (t0, v0), (t1, v1) in zip(tried, tried[1:]):
            if v1 >= v0 and t1 - t0 <= 43200000000:
                points += v1 - v0
                usd += dollars_between(series, t0, t1)
                pairs += 1
        if points >= 5 and usd > 0:
            print("plan limits points", points, "readings", pairs + 1, "usd", repr(usd),
                  "month", repr(usd / points * 100 * 4.348214285714286))
            return
    print("plan limits none")


CHATS = [
    "spotter/4d5611e5-241a-462a-8d15-5122611a9569.jsonl",
    "spotter/4d5611e5-241a-462a-8d15-5122611a9569/subagents/agent-a2898e3.jsonl",
    "spotter/4d5611e5-241a-462a-8d15-5122611a9569/subagents/agent-acompact-e1f845.jsonl",
    "recent/projects/-Users-thomi-Projects-entire-graph/592b4ec7-7cdf-488f-b533-6896caff1619.jsonl",
]


def typed_messages(path):
    n = 0
    with open(path, "rb") as f:
        data = f.read()
    for raw in lines(data):
        try:
            obj = json.loads(raw)
        except ValueError:
            continue
        if not isinstance(obj, dict) or text(obj, "type") != "user":
            continue
        origin = obj.get("origin")
        if not isinstance(origin, dict) or text(origin, "kind") != "human":
            continue
        meta = obj.get("isMeta")
        if meta is True or (isinstance(meta, (int, float)) and not isinstance(meta, bool) and meta != 0):
            continue
        if instant(obj.get("timestamp")) is None:
            continue
        message = obj.get("message") if isinstance(obj.get("message"), dict) else {}
        content = message.get("content")
        texts = [content] if isinstance(content, str) else [
            b.get("text") if isinstance(b.get("text"), str) else "" for b in content
            if isinstance(b, dict) and b.get("type") == "text"] if isinstance(content, list) else []
        for t in texts:
            if "<" in t:
                raise SystemExit("typed text with a tag in " + path + ": tags are not removed here")
        if sum(len(t.strip()) for t in texts) > 0:
            n += 1
    return n


def chat_row(root, rel, replies):
    usd = None
    for r in replies:
        p = price(r)
        if p is not None:
            usd = (usd or 0.0) + (p[0] + p[1] + p[2] + p[3] + p[4])
    contexts = [r["input"] + r["cacheRead"] + r["cacheWrite"] for r in replies]
    total = sum(c + r["outputLast"] for c, r in zip(contexts, replies))
    return (rel, "replies", len(replies), "typed", typed_messages(os.path.join(root, rel)),
            "maxContext", max(contexts) if contexts else None, "totalTokens", total, "usd", repr(usd))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../../../shared/realdata")
    files = []
    for folder, dirs, names in os.walk(root, followlinks=True):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for name in names:
            if name.endswith(".jsonl") and not name.startswith("."):
                files.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    chats = {}
    for rel in files:
        replies, size = read_chat(os.path.join(root, rel))
        key = chat_key(rel)
        rank = (-len(replies), -size, rel)
        if key not in chats or rank < chats[key][0]:
            chats[key] = (rank, rel, replies)
    ordered = sorted(chats.values(), key=lambda c: c[1].encode("utf-8"))

    seen = set()
    series = []
    totals = dict(replies=0, input=0, output=0, cacheRead=0, cacheWrite=0, cacheWrite1h=0, unpriced=0)
    usd = [0.0] * 5
    kept = {}
    for _, rel, replies in ordered:
        if ".orphaned-" in rel:
            continue
        kept[rel] = []
        for r in replies:
            if r["id"] is not None:
                if r["id"] in seen:
                    continue
                seen.add(r["id"])
            kept[rel].append(r)
            totals["replies"] += 1
            for k in ("input", "cacheRead", "cacheWrite", "cacheWrite1h"):
                totals[k] += r[k]
            totals["output"] += r["outputLast"]
            p = price(r)
            if p is None:
                totals["unpriced"] += 1
            else:
                usd = [a + b for a, b in zip(usd, p)]
                series.append((r["t"], p[0] + p[1] + p[2] + p[3] + p[4]))
    print("chats", len(ordered))
    for k, v in totals.items():
        print(k, v)
    print("usd parts", [repr(x) for x in usd])
    print("usd total", repr(usd[0] + usd[1] + usd[2] + usd[3] + usd[4]))
    plan_figures(series, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../data/plans/limits.jsonl"))
    for rel in CHATS:
        print(*chat_row(root, rel, kept[rel]))


if __name__ == "__main__":
    main()
