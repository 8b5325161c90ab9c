#!/usr/bin/env python3
"""A second, independent implementation of the reference report, used to write the expected.json files here.

It follows the written rules in the shape of a plain Python audit: whole lists, Python's own float
formatting, json.dumps for the output. It shares no code or data with the C++ program, so a golden file
made with it is not the program's own output. It reads only what the report needs of each log line.

    python3 reference_audit.py FOLDER [--tz OFFSET] [--since ISO] [--until ISO] [--split ISO]
                               [--include-synthetic] > expected.json

Each case folder holds `args` (one command-line argument per line, the folder first, as given from this
folder) and `expected.json`; `regenerate` below rewrites every expected.json from its args.
"""

import base64
import json
import math
import os
import re
import sys

# ---------------------------------------------------------------- time


def days_from_civil(y, m, d):
    y -= m <= 2
    era = (y if y >= 0 else y - 399) // 400
    yoe = y - era * 400
    mp = m - 3 if m > 2 else m + 9
    doy = (153 * mp + 2) // 5 + d - 1
    doe = yoe * 365 + yoe // 4 - yoe // 100 + doy
    return era * 146097 + doe - 719468


def civil_from_days(z):
    z += 719468
    era = z // 146097
    doe = z - era * 146097
    yoe = (doe - doe // 1460 + doe // 36524 - doe // 146096) // 365
    doy = doe - (365 * yoe + yoe // 4 - yoe // 100)
    mp = (5 * doy + 2) // 153
    d = doy - (153 * mp + 2) // 5 + 1
    m = mp + 3 if mp < 10 else mp - 9
    return yoe + era * 400 + (m <= 2), m, d


def digits(s, a, n):
    part = s[a:a + n]
    return int(part) if len(part) == n and all(c in b"0123456789" for c in part) else None


def parse_instant(text):
    """Microseconds since 1970, or None."""
    if not isinstance(text, str):
        return None
    s = text.encode()
    if len(s) < 19:
        return None
    fields = [digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2), digits(s, 11, 2), digits(s, 14, 2), digits(s, 17, 2)]
    if None in fields:
        return None
    year, month, day, hour, minute, second = fields
    fraction, suffix = 0, 19
    if len(s) > 19 and s[19:20] == b".":
        pos, kept = 20, 0
        while pos < len(s) and s[pos:pos + 1].isdigit():
            if kept < 6:
                fraction = fraction * 10 + int(s[pos:pos + 1])
                kept += 1
            pos += 1
        fraction *= 10 ** (6 - kept)
        suffix = pos
    offset = 0
    if suffix < len(s) and s[suffix:suffix + 1] in (b"+", b"-"):
        hh, mm = digits(s, suffix + 1, 2), digits(s, suffix + 4, 2)
        if hh is None or mm is None:
            return None
        offset = (hh * 3600 + mm * 60) * (-1 if s[suffix:suffix + 1] == b"-" else 1)
    seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset
    return seconds * 1000000 + fraction


def parse_offset(text):
    """Seconds east of UTC, or None."""
    if not text or not (text[0] in "+-" or text[0] in "0123456789"):
        return None
    sign = -1 if text[0] == "-" else 1
    pieces = [p for p in text.strip("+-").split(":") if p]
    if len(pieces) != 2 or not all(re.fullmatch(r"[+-]?[0-9]+", p) for p in pieces):
        return None
    seconds = int(pieces[0]) * 3600 + int(pieces[1]) * 60
    if abs(seconds) >= 86400:
        return None
    return sign * seconds


def day_of(micros, tz):
    return (micros + tz * 1000000) // 86400000000


def day_text(day):
    y, m, d = civil_from_days(day)
    return "%04d-%02d-%02d" % (y, m, d)


def iso_text(micros, tz):
    local = micros + tz * 1000000
    day = local // 86400000000
    rest = local - day * 86400000000
    text = day_text(day) + "T%02d:%02d:%02d" % (rest // 3600000000, rest // 60000000 % 60, rest // 1000000 % 60)
    if rest % 1000000:
        text += ".%06d" % (rest % 1000000)
    return text + "%s%02d:%02d" % ("-" if tz < 0 else "+", abs(tz) // 3600, abs(tz) // 60 % 60)


# ---------------------------------------------------------------- numbers


def median(values):
    if not values:
        return None
    v = sorted(values)
    n = len(v)
    if n % 2:
        return v[n // 2]
    pair = v[n // 2 - 1] + v[n // 2]
    return pair // 2 if pair >= 0 else -(-pair // 2)


def round1(x):
    return float("%.1f" % x)


def pct(part, whole):
    return None if whole == 0 else round1(part * 100 / whole)


def trunc(x):
    return int(x)


def json_length(v):
    """Length of json.dumps(v) with default settings, by the written table (DEL counts 1)."""
    if v is None or v is True:
        return 4
    if v is False:
        return 5
    if isinstance(v, float):
        return len(repr(v))
    if isinstance(v, int):
        return len(str(v))
    if isinstance(v, str):
        n = 2
        for c in v:
            o = ord(c)
            if c in '"\\\b\t\n\f\r':
                n += 2
            elif o < 0x20:
                n += 6
            elif o < 0x80:
                n += 1
            elif o <= 0xFFFF:
                n += 6
            else:
                n += 12
        return n
    if isinstance(v, list):
        return 2 if not v else sum(json_length(e) for e in v) + 2 + 2 * (len(v) - 1)
    if isinstance(v, dict):
        return 2 if not v else sum(json_length(k) + 2 + json_length(e) for k, e in v.items()) + 2 + 2 * (len(v) - 1)
    return 4


# ---------------------------------------------------------------- images

B64 = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=")


def image_tokens(data):
    raw = data.encode()
    if len(raw) < 4:
        return None
    raw = bytes(c for c in raw[:len(raw) - len(raw) % 4] if c in B64)
    try:
        b = base64.b64decode(raw, validate=True)
    except Exception:
        return None
    size = None
    if len(b) >= 24 and b[:8] == b"\x89PNG\r\n\x1a\n":
        size = (int.from_bytes(b[16:20], "big"), int.from_bytes(b[20:24], "big"))
    elif len(b) >= 12 and b[:2] == b"\xff\xd8":
        i = 2
        while True:
            if b[i] == 0xFF:
                if b[i + 1] in (0xC0, 0xC1, 0xC2):
                    size = (int.from_bytes(b[i + 7:i + 9], "big"), int.from_bytes(b[i + 5:i + 7], "big"))
                    break
                i += 2 + int.from_bytes(b[i + 2:i + 4], "big")
            else:
                i += 1
            if i >= len(b) - 9:
                break
    if size is None:
        return None
    w, h = size
    s = 1.0 if max(w, h) == 0 else min(1568 / max(w, h), 1.0)
    w, h = w * s, h * s
    if w * h > 1150000:
        f = math.sqrt(1150000 / (w * h))
        w, h = w * f, h * f
    return int(w * h / 750)


# ---------------------------------------------------------------- reading

TAGS = re.compile(r"<(ide_[a-z_]+|system-reminder|command-[a-z-]+|local-command-[a-z]+)>.*?</\1>", re.S)
SPACES = set("\t\n\x0b\x0c\r\x1c\x1d\x1e\x1f \x85\xa0\u1680\u2028\u2029\u202f\u205f\u3000") | {
    chr(c) for c in range(0x2000, 0x200B)}


def text_of(obj, key):
    v = obj.get(key) if isinstance(obj, dict) else None
    return v if isinstance(v, str) else None


def object_of(obj, key):
    v = obj.get(key) if isinstance(obj, dict) else None
    return v if isinstance(v, dict) else None


# No reply comes near a billion tokens: a usage count below 0 or above this makes its line a bad line.
MOST_PER_REPLY = 10**9


def count_of(obj, key):
    """A usage count: 0 when missing or not a number, None when no reply could have it."""
    v = obj.get(key) if isinstance(obj, dict) else None
    if not isinstance(v, (int, float)):
        return 0
    return int(v) if 0 <= v <= MOST_PER_REPLY else None


def usage_counts(usage):
    """The counts of a usage object (or of none), or None when one of them is impossible or the 1-hour cache
    write, as read, exceeds the whole cache write, of which it is a part."""
    counts = {
        "input": count_of(usage, "input_tokens"),
        "cache_read": count_of(usage, "cache_read_input_tokens"),
        "cache_write": count_of(usage, "cache_creation_input_tokens"),
        "cache_write_1h": count_of(object_of(usage, "cache_creation"), "ephemeral_1h_input_tokens"),
        "output": count_of(usage, "output_tokens"),
        "web_searches": count_of(object_of(usage, "server_tool_use"), "web_search_requests"),
    }
    if None in counts.values() or counts["cache_write_1h"] > counts["cache_write"]:
        return None
    return counts


def stripped_length(s):
    a, b = 0, len(s)
    while a < b and s[a] in SPACES:
        a += 1
    while b > a and s[b - 1] in SPACES:
        b -= 1
    return b - a


def split_lines(data):
    lines, start, i = [], 0, 0
    while i < len(data):
        if data[i] in (10, 13):
            lines.append(data[start:i])
            if data[i] == 13 and i + 1 < len(data) and data[i + 1] == 10:
                i += 1
            start = i + 1
        i += 1
    if start < len(data):
        lines.append(data[start:])
    return lines


def no_constants(name):
    raise ValueError(name)


def read_chat(root, rel, include_synthetic):
    parts = rel.split("/")
    helper = "subagents" in parts
    name = parts[-1]
    chat = {
        "id": name[:15] if helper else name[:8],
        "parent": parts[-3][:8] if helper and len(parts) >= 3 else None,
        "project": next((p for p in parts if p.startswith("-")), "(folder)"),
        "helper": helper,
        "replies": [], "typed": [], "images": [], "composition": {}, "health": {},
    }
    comp, health = chat["composition"], chat["health"]

    def add(counter, key, n):
        counter[key] = counter.get(key, 0) + n

    def image(source, kind, t):
        chat["images"].append({"t": t, "source": kind, "tokens": image_tokens(text_of(source, "data") or "")})
        add(comp, "images_est_chars", 3600)

    tool_names, seen = {}, set()
    with open(os.path.join(root, rel), "rb") as f:
        data = f.read()
    for raw in split_lines(data):
        add(health, "lines", 1)
        try:
            line = json.loads(raw.decode("utf-8"), parse_constant=no_constants)
        except ValueError:
            line = None
        if not isinstance(line, dict):
            add(health, "bad_lines", 1)
            continue
        kind = text_of(line, "type")
        message = object_of(line, "message") or {}
        counts = usage_counts(object_of(message, "usage")) if kind == "assistant" else None
        if kind == "assistant" and counts is None:
            add(health, "bad_lines", 1)
            continue
        add(health, "type:" + (kind if kind is not None else "None"), 1)
        content = message.get("content")
        t = parse_instant(line.get("timestamp"))
        if kind == "assistant":
            if isinstance(content, list) and all(isinstance(b, dict) for b in content):
                for block in content:
                    bt = text_of(block, "type")
                    if bt == "text":
                        add(comp, "ai_text", len(text_of(block, "text") or ""))
                    elif bt == "thinking":
                        add(comp, "ai_thinking", len(text_of(block, "thinking") or ""))
                    elif bt == "tool_use":
                        add(comp, "ai_tool_calls", json_length(block.get("input")))
                        if text_of(block, "id") is not None:
                            name = text_of(block, "name")
                            tool_names[block["id"]] = "?" if name is None else name
            usage = object_of(message, "usage")
            if not usage:
                continue
            model = text_of(message, "model")
            if model == "<synthetic>" and not include_synthetic:
                continue
            rid = next((i for i in (text_of(message, "id"), text_of(line, "requestId"), text_of(line, "uuid"))
                        if i is not None), None)
            if rid in seen:
                continue
            seen.add(rid)
            if t is None:
                continue
            chat["replies"].append({
                "t": t, "model": model,
                "input": counts["input"],
                "cache_read": counts["cache_read"],
                "cache_write": counts["cache_write"],
                "cache_write_1h": counts["cache_write_1h"],
                "output": counts["output"],
            })
        elif kind == "user":
            origin = object_of(line, "origin")
            meta = line.get("isMeta")
            meta = meta is True or (isinstance(meta, (int, float)) and not isinstance(meta, bool) and meta != 0)
            typed = origin is not None and text_of(origin, "kind") == "human" and not meta
            blocks = [{"type": "text", "text": content}] if isinstance(content, str) else (
                content if isinstance(content, list) else [])
            typed_chars = 0
            for block in blocks:
                if not isinstance(block, dict):
                    continue
                bt = text_of(block, "type")
                if bt == "text":
                    text = text_of(block, "text") or ""
                    if typed:
                        typed_chars += stripped_length(TAGS.sub("", text))
                    add(comp, "user_text" if typed else "other_user_text", len(text))
                elif bt == "image":
                    image(object_of(block, "source"), "typed" if typed else "other", t)
                elif bt == "tool_result":
                    tid = text_of(block, "tool_use_id")
                    tool = tool_names.get(tid, "?") if tid is not None else "?"
                    result = block.get("content")
                    pieces = []
                    if isinstance(result, str):
                        pieces = [len(result)]
                    elif isinstance(result, list):
                        for element in result:
                            if not isinstance(element, dict):
                                continue
                            if text_of(element, "type") == "image":
                                image(object_of(element, "source"), "tool", t)
                            else:
                                pieces.append(len(text_of(element, "text") or ""))
                    for n in pieces:
                        add(comp, "tool_output", n)
                        add(comp, "tool:" + tool, n)
            if typed:
                chat["typed"].append({"t": t, "chars": typed_chars})
        elif kind == "attachment":
            add(comp, "auto_attachments", json_length(line.get("attachment")))

    replies = sorted(chat["replies"], key=lambda r: r["t"])
    for i, r in enumerate(replies):
        r["context"] = r["input"] + r["cache_read"] + r["cache_write"]
        r["gap"] = None if i == 0 else (r["t"] - replies[i - 1]["t"]) / 1000000 / 60
        r["compaction"] = i > 0 and replies[i - 1]["context"] * 0.6 > r["context"]
    chat["replies"] = replies
    return chat


def list_chat_files(root, prefix=""):
    found = []
    try:
        names = os.listdir(os.path.join(root, prefix))
    except OSError:
        return found
    for name in names:
        if name.startswith("."):
            continue
        rel = prefix + "/" + name if prefix else name
        full = os.path.join(root, rel)
        if os.path.isdir(full):
            found += list_chat_files(root, rel)
        elif os.path.exists(full) and name.endswith(".jsonl"):
            found.append(rel)
    return found


# ---------------------------------------------------------------- report


def units(r):
    return (((r["cache_read"] * 0.1 + r["cache_write_1h"] * 2) + (r["cache_write"] - r["cache_write_1h"]) * 1.25)
            + r["input"]) + r["output"] * 5


def totals(chats, keep):
    R = [r for c in chats for r in c["replies"] if keep(r["t"])]
    M = [r for c in chats if not c["helper"] for r in c["replies"] if keep(r["t"])]
    T = [m for c in chats for m in c["typed"] if m["t"] is not None and keep(m["t"])]
    Tp = [m for m in T if m["chars"] > 0]
    cr, cw = sum(r["cache_read"] for r in R), sum(r["cache_write"] for r in R)
    cw1h, inp, out = sum(r["cache_write_1h"] for r in R), sum(r["input"] for r in R), sum(r["output"] for r in R)
    u = 0.0
    for r in R:
        u += units(r)
    total = cr + cw + inp + out
    C = [r["context"] for r in M]
    B = [r for r in M if r["gap"] is not None and r["gap"] > 60]
    typed_chars = sum(m["chars"] for m in T)
    return {
        "replies": len(R),
        "main_replies": len(M),
        "typed_messages": len(Tp),
        "typed_chars": typed_chars,
        "typed_tokens_est": typed_chars // 4,
        "tokens": {"total": total, "cache_read": cr, "cache_write": cw, "cache_write_1h": cw1h,
                   "cache_write_5m": cw - cw1h, "input": inp, "output": out},
        "token_shares_pct": {"cache_read": pct(cr, total), "cache_write": pct(cw, total), "input": pct(inp, total),
                             "output": pct(out, total),
                             "typed": None if total == 0 else round1(typed_chars * 0.25 * 100 / total)},
        "cost_units": trunc(u),
        "cost_per_typed_message": trunc(u / len(Tp)) if Tp else None,
        "cost_per_reply": trunc(u / len(R)) if R else None,
        "median_context_main": median(C),
        "max_context_main": max(C) if C else None,
        "pct_main_over_150k": pct(sum(c > 150000 for c in C), len(C)) if C else None,
        "pct_main_over_300k": pct(sum(c > 300000 for c in C), len(C)) if C else None,
        "comebacks_main": len(B),
        "comeback_resave_main": sum(r["cache_write"] for r in B),
        "replies_per_typed_message": round1(len(R) / len(Tp)) if Tp else None,
    }


GAPS = [("<5m", 0, 5), ("5-30m", 5, 30), ("30-60m", 30, 60), ("1-2h", 60, 120), (">2h", 120, 10 ** 12)]


def gap_groups(chats, inwin):
    groups = {label: [0, 0, 0] for label in ["first"] + [g[0] for g in GAPS]}
    total = 0
    for c in chats:
        for r in c["replies"]:
            if not inwin(r["t"]):
                continue
            total += r["cache_write"]
            label = "first" if r["gap"] is None else next((g[0] for g in GAPS if g[1] <= r["gap"] < g[2]), None)
            if label is None:
                continue
            g = groups[label]
            g[0] += 1
            g[1] += r["context"] != 0 and r["cache_write"] > 0.5 * r["context"]
            g[2] += r["cache_write"]
    return {label: {"replies": g[0], "pct_resaved_over_half": pct(g[1], g[0]), "cache_write": g[2],
                    "pct_of_all_resaving": pct(g[2], total)} for label, g in groups.items()}


def chat_rows(chats, inwin, tz):
    rows = []
    for c in chats:
        kept = [r for r in c["replies"] if inwin(r["t"])]
        if not kept:
            continue
        named = [r for r in kept if r["model"] != "<synthetic>"]
        switches = [b for a, b in zip(named, named[1:]) if a["model"] != b["model"]]
        comebacks = [r for r in kept if r["gap"] is not None and r["gap"] > 60]
        models = {}
        for r in kept:
            key = "null" if r["model"] is None else r["model"]
            models[key] = models.get(key, 0) + 1
        u = 0.0
        for r in kept:
            u += units(r)
        contexts = [r["context"] for r in kept]
        rows.append({
            "chat": c["id"], "project": c["project"], "helper": c["helper"], "parent": c["parent"],
            "first": iso_text(kept[0]["t"], tz), "last": iso_text(kept[-1]["t"], tz),
            "replies": len(kept), "first_context": kept[0]["context"], "median_context": median(contexts),
            "max_context": max(contexts), "total_tokens": sum(r["context"] + r["output"] for r in kept),
            "cost_units": trunc(u), "comebacks": len(comebacks),
            "comeback_resave": sum(r["cache_write"] for r in comebacks),
            "typed_messages": sum(1 for m in c["typed"] if m["t"] is not None and inwin(m["t"]) and m["chars"] > 0),
            "images_typed": sum(1 for i in c["images"] if i["t"] is not None and inwin(i["t"]) and i["source"] == "typed"),
            "compactions": sum(1 for r in kept if r["compaction"]),
            "model_switches": len(switches), "model_switch_resave": sum(r["cache_write"] for r in switches),
            "models": models,
        })
    return sorted(rows, key=lambda row: -row["total_tokens"])


def starting_weight(chats, tz):
    groups = {}
    for c in chats:
        if not c["replies"]:
            continue
        first = c["replies"][0]
        month = day_text(day_of(first["t"], tz))[:7]
        groups.setdefault("helpers" if c["helper"] else "main", {}).setdefault(month, []).append(first["context"])
    return {g: {m: {"chats": len(v), "median": median(v)} for m, v in sorted(months.items())}
            for g, months in groups.items()}


def images(chats, inwin):
    acc = {}
    for c in chats:
        compactions = [r["t"] for r in c["replies"] if r["compaction"]]
        for i in c["images"]:
            if i["t"] is None or not inwin(i["t"]):
                continue
            nxt = min((t for t in compactions if t > i["t"]), default=None)
            rereads = sum(1 for r in c["replies"] if r["t"] > i["t"] and (nxt is None or r["t"] < nxt))
            a = acc.setdefault(c["id"], {}).setdefault(i["source"], [0, 0, 0, 0])
            tokens = i["tokens"] or 0
            a[0] += 1
            a[1] += tokens
            a[2] += i["tokens"] is None
            a[3] += tokens * rereads
    return {cid + ":" + label: {"count": a[0], "tokens": a[1], "unknown_dims": a[2], "carried_rereads": a[3]}
            for cid in sorted(acc) for label, a in sorted(acc[cid].items())}


def composition(chats):
    out = {}
    for c in chats:
        if c["helper"] or not c["replies"]:
            continue
        shares = sorted(((k, v) for k, v in c["composition"].items() if not k.startswith("tool:")),
                        key=lambda kv: (-kv[1], kv[0]))
        tools = sorted(((k, v) for k, v in c["composition"].items() if k.startswith("tool:")),
                       key=lambda kv: (-kv[1], kv[0]))
        total = sum(v for _, v in shares)
        out[c["id"]] = {"total_chars": total, "shares_pct": {k: pct(v, total) for k, v in shares},
                        "tool_output_by_tool_pct": {k[5:]: pct(v, total) for k, v in tools}}
    return out


def report(folder, tz_text="+02:00", since=None, until=None, split=None, include_synthetic=False):
    root = folder
    chats = [read_chat(root, rel, include_synthetic) for rel in sorted(list_chat_files(root))]
    tz = parse_offset(tz_text)
    lo = parse_instant(since) if since is not None else None
    hi = parse_instant(until) if until is not None else None
    for text, value in ((None if tz is not None else "--tz " + tz_text, 0), (since, lo), (until, hi),
                        (split, parse_instant(split) if split is not None else 0)):
        if text is not None and value is None:
            raise SystemExit("bad argument: " + text)

    def inwin(t):
        return (lo is None or t >= lo) and (hi is None or t < hi)

    health = {}
    for c in chats:
        for k, v in c["health"].items():
            health[k] = health.get(k, 0) + v
    days = sorted({day_of(r["t"], tz) for c in chats for r in c["replies"] if inwin(r["t"])})
    doc = {
        "folder": folder, "tz": tz_text, "since": since, "until": until, "include_synthetic": include_synthetic,
        "chat_files": len(chats),
        "summary": totals(chats, inwin),
        "gap_groups": gap_groups(chats, inwin),
        "daily": {day_text(d): totals(chats, lambda t, d=d: inwin(t) and day_of(t, tz) == d) for d in days},
        "chats": chat_rows(chats, inwin, tz),
        "starting_weight_all_time": starting_weight(chats, tz),
        "images": images(chats, inwin),
        "composition": composition(chats),
        "format_health": dict(sorted(health.items())),
    }
    if split is not None:
        s = parse_instant(split)
        doc["before_after"] = {"split": split, "before": totals(chats, lambda t: inwin(t) and t < s),
                               "after": totals(chats, lambda t: inwin(t) and t >= s)}
    return doc


def main(argv):
    folder, options, i = None, {}, 0
    names = {"--tz": "tz_text", "--since": "since", "--until": "until", "--split": "split"}
    while i < len(argv):
        if argv[i] in names:
            options[names[argv[i]]] = argv[i + 1]
            i += 2
        elif argv[i] == "--include-synthetic":
            options["include_synthetic"] = True
            i += 1
        else:
            folder = argv[i]
            i += 1
    return json.dumps(report(folder, **options), indent=2) + "\n"


def regenerate():
    here = os.path.dirname(os.path.abspath(__file__))
    os.chdir(here)
    for case in sorted(os.listdir(".")):
        if os.path.isfile(os.path.join(case, "args")):
            with open(os.path.join(case, "args")) as f:
                args = [line for line in f.read().split("\n") if line]
            with open(os.path.join(case, "expected.json"), "w") as f:
                f.write(main(args))


if __name__ == "__main__":
    if sys.argv[1:] == ["regenerate"]:
        regenerate()
    else:
        sys.stdout.write(main(sys.argv[1:]))
