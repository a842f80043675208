#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "timeline/Lyrics.h"

// The song's words cut into the lines shown under the pictures: a line ends at a line or
// verse mark, or, for words without marks, at the first word boundary past kWrapAt bytes.
struct TLyricLine {
    size_t First = 0;  // syllables [First, Last) of the lyrics
    size_t Last = 0;
};

constexpr size_t kWrapAt = 48;

std::vector<TLyricLine> LyricLines(const TLyrics& Lyrics);

// What is shown at a time of the song: the line being sung (or, before the words begin, the
// first) and the one after it, unless a verse starts there; Sung syllables of the current
// line are those whose time has come.
struct TLyricView {
    int32_t Line = -1;      // index into the lines; -1 when nothing is shown
    bool ShowNext = false;  // the line after Line is shown below it
    size_t Sung = 0;        // syllables of Line already sung
    bool operator==(const TLyricView&) const = default;
};

TLyricView LyricViewAt(const TLyrics& Lyrics, const std::vector<TLyricLine>& Lines, int32_t TimeMs);
