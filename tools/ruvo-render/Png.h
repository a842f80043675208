#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture of 8-bit RGB pixels, rows from top to bottom.
struct TRgbImage {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;  // Width * Height * 3
};

// Drops the alpha of RGBA pixels (rows top to bottom).
TRgbImage RgbFromRgba(const std::vector<uint8_t>& Rgba, int Width, int Height);

// Encodes Image as a PNG file image (8-bit RGB, no interlace).
std::vector<uint8_t> EncodePng(const TRgbImage& Image);
// Writes Image to Path; throws std::runtime_error naming the path when it cannot.
void WritePng(const std::string& Path, const TRgbImage& Image);
// Reads back the 8-bit RGB, non-interlaced PNG files this tool writes (any row filters);
// throws std::runtime_error for anything else.
TRgbImage ReadPng(const std::string& Path);
