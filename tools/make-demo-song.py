#!/usr/bin/python3
"""Writes assets/demo.mid, Ruvo's demo song: "Lanterns", a short original piece in A minor.

About a minute long: a tempo track and five instrument tracks on five channels (melody, bass,
strings, harp arpeggios, drums); 96 bpm, a faster middle part at 120 bpm, the opening again,
and a slow ending at 72 bpm. Standard library only:

    /usr/bin/python3 tools/make-demo-song.py [output.mid]
"""

import os
import struct
import sys

DIVISION = 480  # ticks per quarter note
BAR = 4 * DIVISION

# Note names to MIDI keys, e.g. "A4" = 69, "G#4" = 68.
_STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def key(name):
    step = _STEPS[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        step += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        step -= 1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + step


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    """Events at absolute ticks; written in tick order, note ends before starts on one tick."""

    def __init__(self, name):
        self.events = []  # (tick, order, bytes)
        self.meta(0, 0x03, name.encode("ascii"))

    def meta(self, tick, kind, data):
        self.events.append((tick, 1, bytes([0xFF, kind]) + vlq(len(data)) + data))

    def tempo(self, tick, bpm):
        self.meta(tick, 0x51, struct.pack(">I", round(60000000 / bpm))[1:])

    def message(self, tick, *data):
        self.events.append((tick, 1, bytes(data)))

    def note(self, tick, length, channel, pitch, velocity):
        self.events.append((tick, 2, bytes([0x90 | channel, pitch, velocity])))
        self.events.append((tick + length, 0, bytes([0x80 | channel, pitch, 64])))

    def chunk(self, end_tick):
        body = bytearray()
        last = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += vlq(tick - last) + data
            last = tick
        body += vlq(end_tick - last) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


# Chords by bar, as (root key of the bass, chord keys of the strings, arpeggio keys).
CHORDS = {
    "Am": ("A2", ["A3", "C4", "E4"]),
    "F": ("F2", ["A3", "C4", "F4"]),
    "C": ("C3", ["G3", "C4", "E4"]),
    "G": ("G2", ["G3", "B3", "D4"]),
    "E": ("E2", ["G#3", "B3", "E4"]),
    "Em": ("E2", ["G3", "B3", "E4"]),
    "A": ("A2", ["A3", "C#4", "E4"]),
}

PART_A = ["Am", "F", "C", "G", "Am", "F", "C", "E"]
PART_B = ["F", "G", "Em", "Am", "F", "G", "C", "E"]
PART_A2 = ["Am", "F", "C", "G", "Am", "F", "E", "Am"]
ENDING = ["A", "A"]

# The tune, one list of (note, beats) per bar; "-" is a rest.
TUNE_A = [
    [("E5", 1), ("A4", 0.5), ("B4", 0.5), ("C5", 1), ("E5", 1)],
    [("F5", 1.5), ("E5", 0.5), ("D5", 1), ("C5", 1)],
    [("E5", 1), ("G5", 1), ("E5", 1), ("C5", 1)],
    [("D5", 2), ("B4", 1), ("G4", 1)],
    [("A4", 1), ("C5", 0.5), ("E5", 0.5), ("A5", 1.5), ("G5", 0.5)],
    [("F5", 1), ("A5", 1), ("F5", 1), ("C5", 1)],
    [("E5", 0.5), ("D5", 0.5), ("C5", 1), ("G4", 1), ("C5", 1)],
    [("B4", 2), ("G#4", 1), ("E4", 1)],
]
TUNE_B = [
    [("C6", 0.5), ("A5", 0.5), ("F5", 1), ("A5", 0.5), ("C6", 0.5), ("A5", 1)],
    [("B5", 0.5), ("G5", 0.5), ("D5", 1), ("G5", 1), ("B5", 1)],
    [("G5", 1), ("E5", 0.5), ("G5", 0.5), ("B5", 1), ("G5", 1)],
    [("A5", 3), ("E5", 1)],
    [("F5", 0.5), ("G5", 0.5), ("A5", 1), ("C6", 1), ("A5", 1)],
    [("G5", 0.5), ("A5", 0.5), ("B5", 1), ("D6", 1), ("B5", 1)],
    [("C6", 1), ("G5", 1), ("E5", 1), ("C5", 1)],
    [("B4", 1), ("E5", 1), ("G#5", 1), ("B5", 1)],
]
TUNE_A2 = TUNE_A[:6] + [
    [("G#4", 1), ("B4", 1), ("E5", 1), ("D5", 1)],
    [("C5", 2), ("B4", 1), ("-", 1)],
]
TUNE_END = [[("A4", 4)], [("A4", 3), ("-", 1)]]

MELODY, BASS, STRINGS, HARP, DRUMS = 0, 1, 2, 3, 9
KICK, STICK, SNARE, HAT, RIDE, CRASH = 36, 37, 38, 42, 51, 49


def build():
    bars = PART_A + PART_B + PART_A2 + ENDING
    tune = TUNE_A + TUNE_B + TUNE_A2 + TUNE_END
    a_end, b_end, a2_end = 8 * BAR, 16 * BAR, 24 * BAR
    end_tick = len(bars) * BAR

    conductor = Track("Lanterns")
    conductor.meta(0, 0x58, bytes([4, 2, 24, 8]))  # 4/4
    conductor.tempo(0, 96)
    conductor.tempo(a_end, 120)
    conductor.tempo(b_end, 96)
    conductor.tempo(a2_end, 72)

    melody = Track("Melody")
    bass = Track("Bass")
    strings = Track("Strings")
    harp = Track("Harp")
    drums = Track("Drums")
    setup = [
        (melody, MELODY, 73, 110, 64),  # flute
        (bass, BASS, 33, 100, 60),  # finger bass
        (strings, STRINGS, 48, 80, 40),  # strings
        (harp, HARP, 46, 70, 90),  # harp
        (drums, DRUMS, 0, 95, 64),
    ]
    for track, channel, program, volume, pan in setup:
        track.message(0, 0xB0 | channel, 7, volume)
        track.message(0, 0xB0 | channel, 10, pan)
        track.message(0, 0xB0 | channel, 91, 50)
        track.message(0, 0xC0 | channel, program)
    # The strings swell in the middle part and fall back for the return of the tune.
    strings.message(a_end, 0xB0 | STRINGS, 11, 127)
    strings.message(b_end, 0xB0 | STRINGS, 11, 90)

    assert len(tune) == len(bars) and all(sum(b for _, b in bar) == 4 for bar in tune)
    tick = 0
    for bar in tune:
        for name, beats in bar:
            length = int(beats * DIVISION)
            if name != "-":
                accent = 10 if tick % BAR == 0 else 0
                melody.note(tick, length - 20, MELODY, key(name), 85 + accent)
            tick += length
    # A little bend into the last note of the middle part.
    bend_at = b_end - DIVISION
    melody.message(bend_at, 0xE0 | MELODY, 0x00, 0x38)
    melody.message(bend_at + DIVISION // 4, 0xE0 | MELODY, 0x00, 0x40)

    for index, name in enumerate(bars):
        start = index * BAR
        root_name, chord = CHORDS[name]
        root = key(root_name)
        fast = a_end <= start < b_end
        ending = start >= a2_end

        # Bass: root, octave and fifth; eighth notes in the middle part.
        if ending:
            bass.note(start, BAR - 40, BASS, root, 90)
        elif fast:
            for step, offset in enumerate([0, 0, 12, 0, 7, 0, 12, 7]):
                bass.note(start + step * DIVISION // 2, DIVISION // 2 - 30, BASS,
                          root + offset, 96 if step % 2 == 0 else 80)
        else:
            for beat, length, offset in [(0, 1.5, 0), (1.5, 0.5, 0), (2, 1, 7), (3, 1, 12)]:
                bass.note(start + int(beat * DIVISION), int(length * DIVISION) - 30, BASS,
                          root + offset, 92)

        # Strings: the whole chord through the bar.
        for pitch in chord:
            strings.note(start, BAR - 10, STRINGS, key(pitch), 70)

        # Harp: rising arpeggio of the chord in eighths, from the middle part on.
        if start >= a_end:
            notes = [key(p) for p in chord] + [key(chord[0]) + 12]
            pattern = notes + list(reversed(notes))
            count = 2 if ending else 8
            for step in range(count):
                harp.note(start + step * DIVISION // 2, DIVISION, HARP,
                          pattern[step % len(pattern)] + 12, 64)

        # Drums.
        if ending:
            if index == len(bars) - 1:
                continue
            drums.note(start, DIVISION, DRUMS, CRASH, 100)
            drums.note(start, DIVISION, DRUMS, KICK, 100)
            continue
        if start in (a_end, b_end):
            drums.note(start, DIVISION, DRUMS, CRASH, 105)
        for eighth in range(8):
            at = start + eighth * DIVISION // 2
            cymbal = RIDE if start >= b_end else HAT
            drums.note(at, DIVISION // 4, DRUMS, cymbal, 70 if eighth % 2 else 85)
        kicks = [0, 3, 4] if fast else [0, 4]
        for eighth in kicks:
            drums.note(start + eighth * DIVISION // 2, DIVISION // 4, DRUMS, KICK, 100)
        for eighth in (2, 6):
            drums.note(start + eighth * DIVISION // 2, DIVISION // 4, DRUMS,
                       SNARE if fast else STICK, 90)

    tracks = [conductor, melody, bass, strings, harp, drums]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), DIVISION)
    return header + b"".join(t.chunk(end_tick) for t in tracks)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "demo.mid")
    with open(path, "wb") as out:
        out.write(build())


if __name__ == "__main__":
    main()
