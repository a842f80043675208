/*
 * Draws the words of a song onto RGBA frames with FreeType: Paint looks up the line for the given
 * time, darkens a strip at the bottom, and draws the sung part, the rest and perhaps the next
 * line. Text does both the measuring and the drawing, so centring uses the same advances as the
 * glyphs. The font's pixel size is shared state, set again when the frame's height calls for
 * another.
 */
#include "export/LyricsPainter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>

namespace {

// The next code point of UTF-8 text at I (the lyrics are valid UTF-8), moving I past it.
char32_t NextCodePoint(const std::string& S, size_t& I) {
    const auto Lead = uint8_t(S[I++]);
    // For the bytes C3 A9, More is 1 and the mask 0x1F leaves 3; then 3 << 6 | 0x29 gives U+00E9.
    int More = Lead >= 0xF0 ? 3 : Lead >= 0xE0 ? 2 : Lead >= 0xC0 ? 1 : 0;
    char32_t C = More == 0 ? Lead : Lead & (0x3F >> More);
    for (; More > 0 && I < S.size(); --More) C = C << 6 | (uint8_t(S[I++]) & 0x3F);
    return C;
}

}  // namespace

struct TLyricsPainter::TFont {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    int Pixels = 0;
    ~TFont() {
        // The face belongs to the library and has to be released before it.
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
};

TLyricsPainter::TLyricsPainter(TLyrics Lyrics, const std::string& FontPath)
    : FLyrics(std::move(Lyrics)), FLines(LyricLines(FLyrics)) {
    // Without words no font file is needed; FFont then stays null, and Text must not be called.
    if (FLyrics.empty()) return;
    FFont = std::make_unique<TFont>();
    if (FT_Init_FreeType(&FFont->Library) != 0 ||
        FT_New_Face(FFont->Library, FontPath.c_str(), 0, &FFont->Face) != 0)
        throw std::runtime_error("Cannot load the font for the song's words: " + FontPath);
}

TLyricsPainter::~TLyricsPainter() = default;

// From and To count from the line's first entry; a To past the line's end is cut off there.
std::string TLyricsPainter::LineText(size_t Line, size_t From, size_t To) const {
    const TLyricLine& L = FLines[Line];
    std::string Out;
    for (size_t I = L.First + From; I < L.First + To && I < L.Last; ++I) Out += FLyrics[I].Text;
    return Out;
}

// Y is the baseline and the result is the X after the last glyph. With a null Rgba nothing is
// drawn, which measures the text.
int TLyricsPainter::Text(uint8_t* Rgba, int Width, int Height, int X, int Y,
                         const std::string& Text, TColour Colour) const {
    FT_Face Face = FFont->Face;
    for (size_t I = 0; I < Text.size();) {
        // NextCodePoint has already moved I, so a character that fails to load is skipped without
        // width and the loop still ends.
        if (FT_Load_Char(Face, NextCodePoint(Text, I), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot G = Face->glyph;
        if (Rgba) {
            const FT_Bitmap& B = G->bitmap;
            for (int Row = 0; Row < int(B.rows); ++Row) {
                const int PY = Y - G->bitmap_top + Row;
                if (PY < 0 || PY >= Height) continue;
                for (int Col = 0; Col < int(B.width); ++Col) {
                    const int PX = X + G->bitmap_left + Col;
                    if (PX < 0 || PX >= Width) continue;
                    // The glyph's coverage, 0 to 255, serves as opacity: 0 keeps the pixel, 255
                    // replaces it with Colour. The frame's alpha byte is left alone.
                    const int A = B.buffer[Row * B.pitch + Col];
                    uint8_t* P = Rgba + (size_t(PY) * size_t(Width) + size_t(PX)) * 4;
                    P[0] = uint8_t((P[0] * (255 - A) + Colour.R * A) / 255);
                    P[1] = uint8_t((P[1] * (255 - A) + Colour.G * A) / 255);
                    P[2] = uint8_t((P[2] * (255 - A) + Colour.B * A) / 255);
                }
            }
        }
        // Advances are in 64ths of a pixel: 640 moves X by 10.
        X += int(G->advance.x >> 6);
    }
    return X;
}

void TLyricsPainter::Paint(uint8_t* Rgba, int Width, int Height, int32_t TimeMs) const {
    const TLyricView View = LyricViewAt(FLyrics, FLines, TimeMs);
    if (View.Line < 0 || Width <= 0 || Height <= 0) return;
    // The window's proportions: a strip a sixth of the height, each line half of it.
    const int Strip = std::max(48, Height / 6);
    // A height of 720 gives a strip of 120, rows of 60 and letters of 34 pixels; below 288 the
    // strip stays at 48.
    const int Row = Strip / 2;
    const int Pixels = std::max(12, Strip * 2 / 7);
    if (FFont->Pixels != Pixels) {
        FT_Set_Pixel_Sizes(FFont->Face, 0, FT_UInt(Pixels));
        FFont->Pixels = Pixels;
    }
    // The bound at 0 matters for frames lower than the strip.
    for (int Y = std::max(0, Height - Strip); Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            uint8_t* P = Rgba + (size_t(Y) * size_t(Width) + size_t(X)) * 4;
            for (int C = 0; C < 3; ++C) P[C] = uint8_t(P[C] * 105 / 255);
        }
    const int Top = Height - Strip;
    const int Ascent = int(FFont->Face->size->metrics.ascender >> 6);
    // FreeType gives the descender as negative below the baseline, hence the sign.
    const int Descent = int(-FFont->Face->size->metrics.descender >> 6);
    // Centres the letters in the row: with Row 60, Ascent 32 and Descent 8 the baseline is at 42,
    // leaving 10 pixels above and below.
    const int Base = (Row + Ascent - Descent) / 2;

    const size_t Line = size_t(View.Line);
    const size_t Count = FLines[Line].Last - FLines[Line].First;
    const std::string Sung = LineText(Line, 0, View.Sung);
    const std::string Rest = LineText(Line, View.Sung, Count);
    // Both parts are measured together so that the line stays put while the sung part grows; the
    // rest then starts where the sung part ended.
    const int Wide = Text(nullptr, Width, Height, 0, 0, Sung + Rest, {});
    const int X = Text(Rgba, Width, Height, (Width - Wide) / 2, Top + Base, Sung, {255, 210, 0});
    Text(Rgba, Width, Height, X, Top + Base, Rest, {255, 255, 255});
    if (View.ShowNext) {
        const std::string Next =
            LineText(Line + 1, 0, FLines[Line + 1].Last - FLines[Line + 1].First);
        const int NextWide = Text(nullptr, Width, Height, 0, 0, Next, {});
        Text(Rgba, Width, Height, (Width - NextWide) / 2, Top + Row + Base, Next, {170, 170, 170});
    }
}
