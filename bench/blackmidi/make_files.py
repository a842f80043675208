#!/usr/bin/env python3
"""Writes, reproducibly, the kinds of huge MIDI files that users of "black MIDI" have.

    make_files.py OUTDIR

million.mid     1,000,000 notes in 16 tracks at 960 ticks per quarter over 10 minutes
tracks300.mid   300 tracks of short phrases
onetrack.mid    one track of 300,000 notes on 16 channels
overlap.mid     5,000 overlapping notes of one key
tempos.mid      5,000 tempo changes
Only the Python standard library is used; the same call always gives the same bytes.
"""
import os
import random
import struct
import sys


def vlq(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def chunk(kind, body):
    return kind + struct.pack(">I", len(body)) + bytes(body)


def smf(fmt, division, tracks):
    out = bytearray(chunk(b"MThd", struct.pack(">HHH", fmt, len(tracks), division)))
    for t in tracks:
        out += chunk(b"MTrk", t)
    return bytes(out)


def track_from(events):
    """events: (tick, bytes) in any order; returns a track body with an end-of-track."""
    events.sort(key=lambda e: e[0])
    body = bytearray()
    last = 0
    for tick, data in events:
        body += vlq(tick - last)
        body += data
        last = tick
    body += b"\x00\xff\x2f\x00"
    return body


def tempo(us):
    return b"\xff\x51\x03" + struct.pack(">I", us)[1:]


def notes_track(rng, channel, count, end_tick, max_len, program):
    ev = [(0, bytes([0xC0 | channel, program]))]
    for _ in range(count):
        t = rng.randrange(0, end_tick - max_len)
        key = rng.randrange(24, 108)
        ln = rng.randrange(1, max_len)
        ev.append((t, bytes([0x90 | channel, key, rng.randrange(1, 128)])))
        ev.append((t + ln, bytes([0x80 | channel, key, 0])))
    return track_from(ev)


def million(rng):
    tpq, minutes = 960, 10
    end = tpq * 2 * 60 * minutes  # 120 bpm
    tracks = [track_from([(0, tempo(500000))])]
    per = 1_000_000 // 16
    for i in range(16):
        tracks.append(notes_track(rng, i, per, end, tpq // 2, i * 8))
    return smf(1, tpq, tracks)


def tracks300(rng):
    tpq = 480
    end = tpq * 2 * 60 * 3
    tracks = [track_from([(0, tempo(500000))])]
    for i in range(299):
        tracks.append(notes_track(rng, i % 16, 200, end, tpq, i % 128))
    return smf(1, tpq, tracks)


def onetrack(rng):
    tpq = 480
    end = tpq * 2 * 60 * 5
    ev = [(0, tempo(500000))]
    for _ in range(300_000):
        ch = rng.randrange(16)
        t = rng.randrange(0, end - tpq)
        key = rng.randrange(24, 108)
        ev.append((t, bytes([0x90 | ch, key, rng.randrange(1, 128)])))
        ev.append((t + rng.randrange(1, tpq), bytes([0x80 | ch, key, 0])))
    return smf(0, tpq, [track_from(ev)])


def overlap(rng):
    tpq = 96
    ev = [(0, tempo(500000))]
    for i in range(5000):
        ev.append((i, bytes([0x90, 60, 100])))
    for i in range(5000):
        ev.append((5000 + i, bytes([0x80, 60, 0])))
    return smf(0, tpq, [track_from(ev)])


def tempos(rng):
    tpq = 480
    ev = []
    for i in range(5000):
        ev.append((i * 48, tempo(rng.randrange(200000, 1500000))))
    tracks = [track_from(ev)]
    tracks.append(notes_track(rng, 0, 5000, 5000 * 48, 96, 0))
    return smf(1, tpq, tracks)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in [("million", million), ("tracks300", tracks300), ("onetrack", onetrack),
                       ("overlap", overlap), ("tempos", tempos)]:
        path = os.path.join(out, name + ".mid")
        with open(path, "wb") as f:
            f.write(make(random.Random(name)))
        print(path)


if __name__ == "__main__":
    main()
