/*
 * Cuts the syllables into consecutive lines and finds, for a song time, the line to show and how
 * much of it is sung. LyricViewAt relies on the lines coming from the same lyrics and on syllables
 * sorted by time.
 */
#include "timeline/LyricLines.h"

#include <algorithm>

std::vector<TLyricLine> LyricLines(const TLyrics& Lyrics) {
    std::vector<TLyricLine> Lines;
    size_t Bytes = 0;
    for (size_t I = 0; I < Lyrics.size(); ++I) {
        const TLyricSyllable& S = Lyrics[I];
        // Each syllable needs some text, since front and back are undefined on an empty string.
        const bool WordBoundary =
            I > 0 && (S.Text.front() == ' ' || Lyrics[I - 1].Text.back() == ' ');
        // The first syllable opens a line even without a mark, so Lines.back() below is valid. A
        // long word is never split, so a line may pass kWrapAt.
        if (Lines.empty() || S.NewLine || S.NewParagraph || (Bytes >= kWrapAt && WordBoundary)) {
            Lines.push_back({I, I});
            Bytes = 0;
        }
        Lines.back().Last = I + 1;
        Bytes += S.Text.size();
    }
    return Lines;
}

TLyricView LyricViewAt(const TLyrics& Lyrics, const std::vector<TLyricLine>& Lines,
                       int32_t TimeMs) {
    if (Lines.empty()) return {};
    // The last syllable whose time has come, and the line that holds it.
    const auto Due =
        std::upper_bound(Lyrics.begin(), Lyrics.end(), TimeMs,
                         [](int32_t T, const TLyricSyllable& S) { return T < S.TimeMs; });
    const size_t Sung = size_t(Due - Lyrics.begin());
    size_t Line = 0;
    if (Sung > 0) {
        const auto Holding =
            std::upper_bound(Lines.begin(), Lines.end(), Sung - 1,
                             [](size_t I, const TLyricLine& L) { return I < L.First; });
        Line = size_t(Holding - Lines.begin()) - 1;
    }
    const bool HasNext = Line + 1 < Lines.size();
    return {int32_t(Line), HasNext && !Lyrics[Lines[Line + 1].First].NewParagraph,
            Sung > Lines[Line].First ? Sung - Lines[Line].First : 0};
}
