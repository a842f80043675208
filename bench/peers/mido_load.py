import sys

import mido

mid = mido.MidiFile(sys.argv[1])
print(sum(len(t) for t in mid.tracks))
