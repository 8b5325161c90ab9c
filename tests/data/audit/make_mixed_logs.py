#!/usr/bin/env python3
"""Writes the hand-made chat logs of mixed/logs (run it from any folder; it replaces mixed/logs).

Each chat shows cases of the reference report: see the comments below and the figures worked out by hand
in tests/core/reports/AuditCommandTest.cpp. After a change, rewrite the expected documents with
`python3 reference_audit.py regenerate` and work the asserted figures out again.
"""

import base64, json, os, struct, zlib, shutil

def png(w, h):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    raw = b"".join(b"\x00" + b"\x00" * ((w + 7) // 8) for _ in range(h))
    return base64.b64encode(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 1, 0, 0, 0, 0))
                            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")).decode()

GIF = "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"

def img(data, mt="image/png"):
    return {"type": "image", "source": {"type": "base64", "media_type": mt, "data": data}}

def dump(o):
    return json.dumps(o, separators=(",", ":"), ensure_ascii=False)

def typed(ts, content, **extra):
    o = {"type": "user", "origin": {"kind": "human"}, "message": {"role": "user", "content": content}}
    if ts is not None: o["timestamp"] = ts
    o.update(extra)
    return o

def user(ts, content, **extra):
    o = {"type": "user", "message": {"role": "user", "content": content}}
    if ts is not None: o["timestamp"] = ts
    o.update(extra)
    return o

def reply(ts, mid, model, inp, cr, cw, out, cw1h=0, content=None):
    msg = {"id": mid, "role": "assistant", "content": content if content is not None else [{"type": "text", "text": "ok"}],
           "usage": {"input_tokens": inp, "cache_read_input_tokens": cr, "cache_creation_input_tokens": cw,
                     "cache_creation": {"ephemeral_1h_input_tokens": cw1h, "ephemeral_5m_input_tokens": cw - cw1h},
                     "output_tokens": out}}
    if model is not None: msg["model"] = model
    o = {"type": "assistant", "message": msg}
    if ts is not None: o["timestamp"] = ts
    return o

def write(path, lines, tail="\n"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write("\n".join(l if isinstance(l, str) else dump(l) for l in lines) + tail)

S, O = "claude-sonnet-4-5", "claude-opus-4-1"
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mixed", "logs")
shutil.rmtree(root, ignore_errors=True)

# C: first in reading order; its replies fall on 1 March in +02:00 although they are 28 February in UTC.
write(root + "/-home-ana-blog/11111111-cccc-4ccc-8ccc-000000000003.jsonl", [
    typed("2025-02-28T23:20:00.000Z", "hello blog"),
    reply("2025-02-28T23:30:00.000Z", "msg_c1", S, 10, 0, 2000, 100),
    typed("2025-02-28T23:40:00.000Z", [img(png(200, 100)), {"type": "text", "text": "see"}]),
    reply("2025-02-28T23:45:00.000Z", "msg_c2", S, 5, 2000, 500, 50),
])

# B: images re-read until the next compaction.
write(root + "/-home-ana-blog/22222222-bbbb-4bbb-8bbb-000000000002.jsonl", [
    typed("2025-03-01T09:00:00.000Z", [{"type": "text", "text": "look at this"}, img(png(1000, 1000))]),
    reply("2025-03-01T09:00:10.000Z", "msg_b1", S, 3, 0, 40000, 200, cw1h=40000),
    reply("2025-03-01T09:01:00.000Z", "msg_b2", S, 0, 40000, 1000, 100,
          content=[{"type": "tool_use", "id": "tu_b1", "name": "Read", "input": {"file_path": "a.png"}}]),
    user("2025-03-01T09:01:30.000Z", [{"type": "tool_result", "tool_use_id": "tu_b1",
                                       "content": [img(GIF, "image/gif"), {"type": "text", "text": "a gif"}]}]),
    reply("2025-03-01T09:02:00.000Z", "msg_b3", S, 0, 300000, 500, 100),
    {"type": "system", "subtype": "compact_boundary", "timestamp": "2025-03-01T09:03:00.000Z"},
    reply("2025-03-01T09:04:00.000Z", "msg_b4", S, 3, 0, 10000, 300),
    reply("2025-03-01T09:05:00.000Z", "msg_b5", S, 0, 10003, 200, 100,
          content=[{"type": "tool_use", "id": "tu_b2", "name": "Read", "input": {"file_path": "b.png"}}]),
    user("2025-03-01T09:05:00.000Z", [{"type": "tool_result", "tool_use_id": "tu_b2", "content": [img(png(200, 100))]}]),
    reply("2025-03-01T09:06:00.000Z", "msg_b6", S, 0, 10203, 100, 100),
])

# A: gap boundaries, model switches, comebacks, repeated ids, typed messages without a time or text.
write(root + "/-home-ana-shop/11111111-aaaa-4aaa-8aaa-000000000001.jsonl", [
    "not json",
    "",
    "{}",
    typed("2025-02-27T10:00:00.000Z", "<system-reminder>be brief</system-reminder>   hello  "),
    reply("2025-02-27T10:00:00.000Z", "msg_a1", S, 3, 0, 1000, 10,
          content=[{"type": "thinking", "thinking": "eighteen chars !!!"}, {"type": "text", "text": "twelve chars"}]),
    reply("2025-02-27T10:00:00.000Z", "msg_a2", S, 1, 1003, 0, 5,
          content=[{"type": "tool_use", "id": "tu_a1", "name": "Bash", "input": {"command": "git status"}},
                   {"type": "tool_use", "id": "tu_a2", "input": {}}]),
    reply("2025-02-27T10:00:01.000Z", "msg_a2", S, 1, 1003, 0, 999),
    user("2025-02-27T10:01:00.000Z", [{"type": "tool_result", "tool_use_id": "tu_a1", "content": "On branch main\n"},
                                      {"type": "tool_result", "tool_use_id": "tu_a2",
                                       "content": [{"type": "text", "text": "abc"}]}]),
    typed(None, "typed while the clock was unreadable"),
    typed("2025-02-27T10:02:00.000Z", [img(png(200, 100))]),
    typed("2025-02-27T10:03:00.000Z", "a note to self", isMeta=True),
    user("2025-02-27T10:03:30.000Z", "a hook said this"),
    reply("2025-02-27T10:04:59.940Z", "msg_a3", S, 0, 1004, 20, 10),
    {"type": "attachment", "timestamp": "2025-02-27T10:05:00.000Z", "attachment": {"type": "note", "content": "caf\u00e9"}},
    reply("2025-02-27T10:09:59.940Z", "msg_a4", O, 0, 500, 500, 20),
    reply("2025-02-27T10:39:59.940Z", "msg_a5", None, 0, 1000, 100, 20),
    reply("2025-02-27T11:39:59.940Z", "msg_a6", S, 0, 1100, 400, 20),
    reply(None, "msg_a7", S, 0, 1, 1, 1),
    reply("2025-02-27T12:00:00.000Z", "msg_a7", S, 0, 1, 1, 1),
    reply("2025-02-27T12:40:29.940Z", "msg_a8", S, 2, 1500, 800, 30),
    reply("2025-02-27T14:40:29.940Z", "msg_a9", S, 3, 0, 160000, 40, cw1h=100000),
    reply("2025-02-27T14:41:00.000Z", "msg_a10", "<synthetic>", 0, 0, 0, 0),
    reply("2025-02-27T14:42:00.000Z", "msg_a11", S, 0, 160003, 300, 50),
    typed("2025-02-27T21:50:00.000Z", "last thing today"),
    reply("2025-02-27T21:59:59.000Z", "msg_a12", S, 0, 0, 170000, 60),
    reply("2025-02-27T22:00:00.000Z", "msg_a13", S, 0, 199500, 500, 0),
], tail="")

# H: the helper of A.
write(root + "/-home-ana-shop/11111111-aaaa-4aaa-8aaa-000000000001/subagents/agent-a0000000000000001.jsonl", [
    user("2025-02-27T10:05:00.000Z", "helper task"),
    reply("2025-02-27T10:05:10.000Z", "msg_h1", S, 5, 0, 200000, 500),
    typed("2025-02-27T10:05:30.000Z", "seven!!"),
    reply("2025-02-27T10:06:10.000Z", "msg_h2", S, 5, 200000, 1000, 500),
])

# Not chat logs: hidden, another extension.
write(root + "/-home-ana-blog/.hidden.jsonl", [reply("2025-02-27T10:00:00.000Z", "x", S, 1, 1, 1, 1)])
write(root + "/-home-ana-blog/notes.txt", ["nothing here"])
