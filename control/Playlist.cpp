/*
 * Keeps the song list and finds the next playable entry; a broken song keeps its index, and
 * setters ignore indexes outside the list.
 */
#include "control/Playlist.h"

void TPlaylist::SetSongs(const std::vector<std::string>& Paths) {
    FSongs.clear();
    for (const std::string& P : Paths) FSongs.push_back({.Path = P, .LengthMs = -1, .Problem = {}});
    FCurrent = -1;
}

void TPlaylist::MarkBroken(int32_t Index, std::string Problem) {
    if (Index >= 0 && size_t(Index) < FSongs.size())
        FSongs[size_t(Index)].Problem = std::move(Problem);
}

void TPlaylist::SetLength(int32_t Index, int32_t Ms) {
    if (Index >= 0 && size_t(Index) < FSongs.size()) FSongs[size_t(Index)].LengthMs = Ms;
}

int32_t TPlaylist::Following(int32_t From, int Step) const {
    const auto N = int32_t(FSongs.size());
    if (N == 0) return -1;
    int32_t I = From;
    // Once round the whole list at most: every song may be broken.
    for (int32_t Tried = 0; Tried < N; ++Tried) {
        I += Step;
        if (I < 0 || I >= N) {
            if (!RepeatAll) return -1;
            // Adding N keeps the remainder from going negative: stepping back from 0 in three
            // songs gives (-1 + 3) % 3 = 2.
            I = (I + N) % N;
        }
        if (FSongs[size_t(I)].Problem.empty()) return I;
    }
    return -1;
}
