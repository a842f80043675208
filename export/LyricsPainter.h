#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "timeline/LyricLines.h"
#include "timeline/Lyrics.h"

// The song's words over the bottom of an exported picture, as the window shows them: the
// line being sung with its sung syllables lit, the next line below, on a darkened strip.
// Drawn with FreeType in the DejaVu Sans Bold font (Debian's fonts-dejavu-core).
class TLyricsPainter {
public:
    // Throws std::runtime_error naming the font file when it cannot be loaded; a song without
    // words needs no font and never throws.
    explicit TLyricsPainter(TLyrics Lyrics, const std::string& FontPath = kFontPath);
    ~TLyricsPainter();
    TLyricsPainter(const TLyricsPainter&) = delete;
    TLyricsPainter& operator=(const TLyricsPainter&) = delete;

    // Paints the words at song time TimeMs into Rgba (Width x Height, rows top to bottom).
    void Paint(uint8_t* Rgba, int Width, int Height, int32_t TimeMs) const;
    bool HasWords() const { return !FLyrics.empty(); }

    static constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

private:
    struct TFont;
    struct TColour {
        uint8_t R, G, B;
    };
    // Draws Text with its left end at X and its baseline at Y; returns the X after it. With
    // Rgba null it only measures.
    int Text(uint8_t* Rgba, int Width, int Height, int X, int Y, const std::string& Text,
             TColour Colour) const;
    std::string LineText(size_t Line, size_t From, size_t To) const;

    TLyrics FLyrics;
    std::vector<TLyricLine> FLines;
    std::unique_ptr<TFont> FFont;
};
