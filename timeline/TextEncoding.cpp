/*
 * Checks and converts text bytes. IsUtf8 decodes each sequence to its code point, since some
 * malformed forms show only in the value; Latin1ToUtf8 accepts any input. Empty input passes the
 * check and converts to an empty string.
 */
#include "timeline/TextEncoding.h"

#include <cstdint>

bool IsUtf8(std::string_view Bytes) {
    const auto* P = reinterpret_cast<const uint8_t*>(Bytes.data());
    const uint8_t* const End = P + Bytes.size();
    while (P < End) {
        const uint8_t Lead = *P++;
        if (Lead < 0x80) continue;
        int More;
        uint32_t Code;
        if (Lead >= 0xC2 && Lead <= 0xDF) {
            More = 1, Code = Lead & 0x1F;
        } else if (Lead >= 0xE0 && Lead <= 0xEF) {
            More = 2, Code = Lead & 0x0F;
        } else if (Lead >= 0xF0 && Lead <= 0xF4) {
            More = 3, Code = Lead & 0x07;
        } else {
            return false;  // a continuation byte, or a lead that only overlong forms use
        }
        // A sequence cut off by the end fails here, before the loop could read past it.
        if (End - P < More) return false;
        for (int I = 0; I < More; ++I, ++P) {
            if ((*P & 0xC0) != 0x80) return false;
            Code = Code << 6 | (*P & 0x3F);
        }
        if ((More == 2 && Code < 0x800) || (More == 3 && Code < 0x10000)) return false;
        // Lead 0xF4 can still overshoot: F4 90 80 80 decodes to 0x110000.
        if ((Code >= 0xD800 && Code <= 0xDFFF) || Code > 0x10FFFF) return false;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view Bytes) {
    std::string Out;
    Out.reserve(Bytes.size() * 2);
    for (const char C : Bytes) {
        const auto B = uint8_t(C);
        if (B < 0x80) {
            Out += C;
        } else {
            // 0xE9 becomes C3 A9: its top two bits go into the lead, the low six into the
            // continuation byte.
            Out += char(0xC0 | B >> 6);
            Out += char(0x80 | (B & 0x3F));
        }
    }
    return Out;
}
