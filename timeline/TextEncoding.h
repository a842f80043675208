#pragma once

#include <string>
#include <string_view>

// True when Bytes is well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view Bytes);

// Bytes read as Latin-1 (each byte the code point of its value), written as UTF-8.
std::string Latin1ToUtf8(std::string_view Bytes);

// Text from a MIDI file as UTF-8: as it stands when it is UTF-8, else read as Latin-1, the
// encoding of older files.
inline std::string TextAsUtf8(std::string_view Bytes) {
    return IsUtf8(Bytes) ? std::string(Bytes) : Latin1ToUtf8(Bytes);
}
