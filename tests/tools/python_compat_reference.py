#!/usr/bin/env python3
"""Answers the requests of PythonDifferentialTest with Python's own number and text rules.

Reads one request per line from the file named on the command line and writes one answer line per
request to standard output. Doubles travel as the decimal value of their 64-bit pattern, texts as
the hexadecimal form of their UTF-8 bytes, so nothing is lost on the way.
"""
import json
import struct
import sys


def to_double(bits):
    return struct.unpack("<d", struct.pack("<Q", int(bits)))[0]


def to_bits(value):
    return str(struct.unpack("<Q", struct.pack("<d", value))[0])


def text(hexed):
    return bytes.fromhex(hexed).decode("utf-8")


def hexed(s):
    return s.encode("utf-8").hex()


def median(values):
    if not values:
        return "none"
    s = sorted(values)
    n = len(s)
    if n % 2:
        return str(s[n // 2])
    total = s[n // 2 - 1] + s[n // 2]
    half = abs(total) // 2
    return str(half if total >= 0 else -half)


def answer(fields):
    op, args = fields[0], fields[1:]
    if op == "repr":
        return json.dumps(to_double(args[0]))
    if op == "round1":
        return to_bits(float("%.1f" % to_double(args[0])))
    if op == "ipct":
        part, whole = int(args[0]), int(args[1])
        return "none" if whole == 0 else to_bits(round(part * 100 / whole, 1))
    if op == "dpct":
        part, whole = to_double(args[0]), int(args[1])
        return "none" if whole == 0 else to_bits(round(part * 100.0 / whole, 1))
    if op == "strip":
        s = text(args[0]) if args else ""
        return "%d %d" % (len(s), len(s.strip()))
    if op == "median":
        return median([int(a) for a in args])
    if op == "isspace":
        return " ".join(str(c) for c in range(0x110000) if chr(c).isspace())
    if op == "json":
        value = json.loads(text(args[0]))
        out = [str(len(json.dumps(value)))]
        if args[1] == "1":
            out.append(hexed(json.dumps(value, indent=2)))
            out.append(hexed(json.dumps(value, separators=(",", ":"))))
        return " ".join(out)
    raise ValueError("unknown request " + op)


def main():
    with open(sys.argv[1], encoding="ascii") as requests:
        lines = [line.rstrip("\n").split(" ") for line in requests]
    sys.stdout.write("".join(answer(fields) + "\n" for fields in lines))


if __name__ == "__main__":
    main()
