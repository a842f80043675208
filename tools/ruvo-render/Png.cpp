/*
 * Turns RGB pictures into PNG files and back, with zlib doing the compression. Writing puts a
 * filter byte before each row, deflates all rows as one block and frames the result in chunks of
 * length, type, data and checksum. Reading goes the same way backwards: it collects the data of
 * the IDAT chunks, inflates it in one go and then undoes the filter of each row. The functions
 * share no state, and the failures they detect are thrown as std::runtime_error.
 */
#include "Png.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Most significant byte first, as PNG stores its numbers: 300 is appended as 00 00 01 2C.
void PutBe32(std::vector<uint8_t>& Out, uint32_t V) {
    for (int S = 24; S >= 0; S -= 8) Out.push_back(static_cast<uint8_t>(V >> S));
}

// The caller must have four bytes at P. Without the casts a first byte of 0x80 or more would be
// shifted into the sign of an int.
uint32_t Be32(const uint8_t* P) {
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

void PutChunk(std::vector<uint8_t>& Out, const char* Type, const std::vector<uint8_t>& Data) {
    PutBe32(Out, static_cast<uint32_t>(Data.size()));
    // Taken after the length was written, because the checksum covers the type and the data but
    // not the length.
    const size_t Start = Out.size();
    Out.insert(Out.end(), Type, Type + 4);
    Out.insert(Out.end(), Data.begin(), Data.end());
    const uLong Crc = crc32(0, Out.data() + Start, static_cast<uInt>(Out.size() - Start));
    PutBe32(Out, static_cast<uint32_t>(Crc));
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Returns whichever of A, B and C lies nearest to A + B - C. With 10, 20 and 12 the target is 18,
// the distances are 8, 2 and 6, and B is returned. Ties go to A, then B; the PNG standard fixes
// that order, so changing it would decode other pixels.
int Paeth(int A, int B, int C) {
    const int P = A + B - C;
    const int PA = std::abs(P - A), PB = std::abs(P - B), PC = std::abs(P - C);
    if (PA <= PB && PA <= PC) return A;
    return PB <= PC ? B : C;
}

}  // namespace

TRgbImage RgbFromRgba(const std::vector<uint8_t>& Rgba, int Width, int Height) {
    TRgbImage Image{Width, Height, {}};
    const size_t Count = size_t(Width) * size_t(Height);
    // A larger buffer is accepted and its tail ignored.
    if (Rgba.size() < Count * 4) throw std::runtime_error("picture smaller than its size");
    Image.Pixels.resize(Count * 3);
    for (size_t I = 0; I < Count; ++I) std::memcpy(&Image.Pixels[I * 3], &Rgba[I * 4], 3);
    return Image;
}

std::vector<uint8_t> EncodePng(const TRgbImage& Image) {
    const size_t Row = size_t(Image.Width) * 3;
    // Filter type 0 on every row: the pictures are mostly black, which deflates well as is.
    std::vector<uint8_t> Raw;
    Raw.reserve((Row + 1) * size_t(Image.Height));
    for (int Y = 0; Y < Image.Height; ++Y) {
        Raw.push_back(0);
        const uint8_t* Line = Image.Pixels.data() + Row * size_t(Y);
        Raw.insert(Raw.end(), Line, Line + Row);
    }
    // Size starts as the worst case, so the buffer is large enough; compress2 then sets it to the
    // bytes really used, and the resize cuts off the rest.
    uLongf Size = compressBound(static_cast<uLong>(Raw.size()));
    std::vector<uint8_t> Deflated(Size);
    if (compress2(Deflated.data(), &Size, Raw.data(), static_cast<uLong>(Raw.size()), 6) != Z_OK)
        throw std::runtime_error("cannot compress the picture");
    Deflated.resize(Size);

    std::vector<uint8_t> Out(std::begin(kSignature), std::end(kSignature));
    std::vector<uint8_t> Header;
    PutBe32(Header, static_cast<uint32_t>(Image.Width));
    PutBe32(Header, static_cast<uint32_t>(Image.Height));
    Header.insert(Header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filters, no interlace
    PutChunk(Out, "IHDR", Header);
    PutChunk(Out, "IDAT", Deflated);
    PutChunk(Out, "IEND", {});
    return Out;
}

void WritePng(const std::string& Path, const TRgbImage& Image) {
    const std::vector<uint8_t> Bytes = EncodePng(Image);
    std::FILE* File = std::fopen(Path.c_str(), "wb");
    if (!File) throw std::runtime_error("cannot write " + Path + ": " + std::strerror(errno));
    const bool Written = std::fwrite(Bytes.data(), 1, Bytes.size(), File) == Bytes.size();
    const int Err = errno;
    // fclose stands first in the condition so that the file is closed after a short write too.
    if (std::fclose(File) != 0 || !Written)
        throw std::runtime_error("cannot write " + Path + ": " + std::strerror(Err ? Err : EIO));
}

TRgbImage ReadPng(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) throw std::runtime_error("cannot read " + Path);
    const std::vector<uint8_t> Bytes{std::istreambuf_iterator<char>(In), {}};
    const auto Bad = [&Path]() { return std::runtime_error("not a picture of ours: " + Path); };
    if (Bytes.size() < 8 || std::memcmp(Bytes.data(), kSignature, 8) != 0) throw Bad();
    TRgbImage Image;
    std::vector<uint8_t> Deflated;
    // A chunk takes 12 bytes besides its data: four each for length, type and checksum. Chunks of
    // other types are stepped over.
    for (size_t Pos = 8; Pos + 12 <= Bytes.size();) {
        const uint32_t Length = Be32(&Bytes[Pos]);
        // The loop condition ensures that at least 12 bytes remain, so the subtraction cannot wrap
        // below zero.
        if (Length > Bytes.size() - Pos - 12) throw Bad();
        const uint8_t* Type = &Bytes[Pos + 4];
        const uint8_t* Data = Type + 4;
        if (std::memcmp(Type, "IHDR", 4) == 0) {
            // These bytes are the bit depth, colour type and interlace method; the code below
            // relies on three bytes per pixel and rows in plain order.
            if (Length != 13 || Data[8] != 8 || Data[9] != 2 || Data[12] != 0) throw Bad();
            Image.Width = static_cast<int>(Be32(Data));
            Image.Height = static_cast<int>(Be32(Data + 4));
        } else if (std::memcmp(Type, "IDAT", 4) == 0) {
            // The compressed data may be split over several chunks at any byte, so it is joined
            // before inflating.
            Deflated.insert(Deflated.end(), Data, Data + Length);
        }
        Pos += 12 + Length;
    }
    // Also catches a file without IHDR, whose sizes are still 0. The upper limit keeps Raw to
    // about 805 MB.
    if (Image.Width <= 0 || Image.Height <= 0 || Image.Width > 16384 || Image.Height > 16384)
        throw Bad();
    const size_t Row = size_t(Image.Width) * 3;
    std::vector<uint8_t> Raw((Row + 1) * size_t(Image.Height));
    uLongf Size = static_cast<uLongf>(Raw.size());
    // Size goes in as the room available and comes out as the bytes produced, so too little data
    // is refused as well as too much.
    if (uncompress(Raw.data(), &Size, Deflated.data(), static_cast<uLong>(Deflated.size())) !=
            Z_OK ||
        Size != Raw.size())
        throw Bad();
    Image.Pixels.resize(Row * size_t(Image.Height));
    for (int Y = 0; Y < Image.Height; ++Y) {
        const uint8_t Filter = Raw[(Row + 1) * size_t(Y)];
        const uint8_t* Src = &Raw[(Row + 1) * size_t(Y) + 1];
        uint8_t* Dst = &Image.Pixels[Row * size_t(Y)];
        // The row above is already decoded, and the filters work on decoded bytes, not on those in
        // Raw.
        const uint8_t* Up = Y > 0 ? Dst - Row : nullptr;
        for (size_t X = 0; X < Row; ++X) {
            // A is the same colour channel one pixel to the left, hence three bytes back, B the
            // byte above and C the one above A; outside the picture they count as 0.
            const int A = X >= 3 ? Dst[X - 3] : 0, B = Up ? Up[X] : 0;
            const int C = (X >= 3 && Up) ? Up[X - 3] : 0;
            int Predicted = 0;
            switch (Filter) {
                case 0:
                    break;
                case 1:
                    Predicted = A;
                    break;
                case 2:
                    Predicted = B;
                    break;
                case 3:
                    Predicted = (A + B) / 2;
                    break;
                case 4:
                    Predicted = Paeth(A, B, C);
                    break;
                default:
                    throw Bad();
            }
            // The cast wraps modulo 256, as PNG filtering requires: 250 + 10 gives 4.
            Dst[X] = static_cast<uint8_t>(Src[X] + Predicted);
        }
    }
    return Image;
}
