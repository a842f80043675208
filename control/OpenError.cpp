#include "control/OpenError.h"

#include <array>
#include <cstring>
#include <fstream>

namespace {

enum class TFileStart { Unreadable, Empty, Midi, Other };

// Only the first bytes: enough to tell a MIDI file from anything else, whatever went wrong.
TFileStart FileStartOf(const std::string& Path) {
    std::ifstream File(Path, std::ios::binary);
    if (!File) return TFileStart::Unreadable;
    std::array<char, 12> Head{};
    File.read(Head.data(), Head.size());
    const std::streamsize Got = File.gcount();
    if (Got == 0) return File.eof() ? TFileStart::Empty : TFileStart::Unreadable;
    if (Got >= 4 && std::memcmp(Head.data(), "MThd", 4) == 0) return TFileStart::Midi;
    if (Got >= 12 && std::memcmp(Head.data(), "RIFF", 4) == 0 &&
        std::memcmp(Head.data() + 8, "RMID", 4) == 0)
        return TFileStart::Midi;
    return TFileStart::Other;
}

}  // namespace

std::string OpenErrorMessage(const std::string& Path, const std::string& Name,
                             const std::string& Reason) {
    std::string Message = "Cannot open \"" + Name + "\":\n" + Reason;
    switch (FileStartOf(Path)) {
        case TFileStart::Empty:
            Message += "\nThe file is empty.";
            break;
        case TFileStart::Other:
            Message += "\nThis is not a MIDI file.";
            break;
        case TFileStart::Unreadable:
        case TFileStart::Midi:
            break;
    }
    return Message;
}
