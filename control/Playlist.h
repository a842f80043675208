#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Songs played one after another. A list of one song is no playlist: its end is the song's
// own. A song that cannot be opened keeps its place, marked with the reason, and is passed
// over. Plain data for the GUI thread.
class TPlaylist {
public:
    struct TSong {
        std::string Path;
        int32_t LengthMs = -1;  // -1 until known
        std::string Problem;    // why it cannot be opened; empty while it can be
    };

    // Replaces the list; no song is current.
    void SetSongs(const std::vector<std::string>& Paths);
    const std::vector<TSong>& Songs() const { return FSongs; }
    bool Active() const { return FSongs.size() > 1; }

    int32_t Current() const { return FCurrent; }
    void SetCurrent(int32_t Index) { FCurrent = Index; }
    void MarkBroken(int32_t Index, std::string Problem);
    void SetLength(int32_t Index, int32_t Ms);

    bool RepeatAll = false;

    // The song Step (+1 next, -1 previous) away from From that is not known to be broken,
    // going round the list with Repeat All; -1 when there is none. From may be -1 (before
    // the first).
    int32_t Following(int32_t From, int Step) const;

private:
    std::vector<TSong> FSongs;
    int32_t FCurrent = -1;
};
