#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TMidiFile;

// One sung piece of a song's words, at the time it is sung.
struct TLyricSyllable {
    int32_t TimeMs = 0;         // ms from the start, rounded from the exact tempo map
    std::string Text;           // UTF-8, without the line and paragraph marks
    bool NewLine = false;       // starts a new line of words
    bool NewParagraph = false;  // starts a new verse: the lines before it go
    bool operator==(const TLyricSyllable&) const = default;
};

using TLyrics = std::vector<TLyricSyllable>;

// The song's words in playing order. Lyric meta events when the file has any; otherwise, in
// a karaoke file (one with an "@" header text, or named .kar), the text events of its words
// track, where "/" starts a line, "\" a verse and "@" marks a header that is not sung. A
// carriage return or line feed at either end of a text breaks the line or the verse as well.
// Texts that are not UTF-8 are read as Latin-1. Empty for a file whose division gives no time.
TLyrics ReadLyrics(const TMidiFile& File);
