#pragma once

#include <QString>
#include <cstdint>

// The seek bar's text: elapsed and total time of the song, "1:23 / 4:56" (hours only when the
// song is that long, "1:02:03"). Whole seconds, rounded down; elapsed never shows more than
// the total.
QString SeekBarText(int32_t ElapsedMs, int32_t LengthMs);
