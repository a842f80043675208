#include "control/OpenError.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

enum class TFileStart { Unreadable, Folder, Empty, Midi, Other };

// Only the first bytes: enough to tell a MIDI file from anything else, whatever went wrong.
TFileStart FileStartOf(const std::string& Path) {
    std::error_code Ignored;
    if (std::filesystem::is_directory(Path, Ignored)) return TFileStart::Folder;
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
    const std::string Message = "Cannot open \"" + Name + "\":\n";
    switch (FileStartOf(Path)) {
        // The plain word is the whole truth here: what the reader or the note table made of
        // a folder or of no bytes at all would only mislead.
        case TFileStart::Folder:
            return Message + "This is a folder, not a file.";
        case TFileStart::Empty:
            return Message + "The file is empty.";
        case TFileStart::Other:
            return Message + Reason + "\nThis is not a MIDI file.";
        case TFileStart::Unreadable:
        case TFileStart::Midi:
            break;
    }
    return Message + Reason;
}
