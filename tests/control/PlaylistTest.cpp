// The order a playlist plays in: next and previous, the end of the list, Repeat All and songs
// that cannot be opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/Playlist.h"

namespace {

// Each row builds a fresh list, marks some songs broken and asks once which index follows a given
// one in a given direction. The search steps over broken songs, and Repeat All lets it run round
// either end of the list. A separate test covers what a list remembers about its songs and that
// setting new songs forgets it.
struct TOrderCase {
    const char* Name;
    int Songs;
    std::vector<int> Broken;
    bool RepeatAll;
    // -1 stands for no song yet, so a step forward from it reaches index 0.
    int32_t From;
    int Step;
    // -1 when there is nothing to open.
    int32_t Want;
};

// With Repeat All the search may come back to the song it began at, but must end after one round.
// From 1 with 0 and 2 broken it passes 2 and 0 and gives 1 again; with all three broken it gives
// -1 instead of circling forever.
const TOrderCase kOrderCases[] = {
    {"FirstSongComesFirst", 3, {}, false, -1, +1, 0},
    {"NextFollowsInOrder", 3, {}, false, 0, +1, 1},
    {"TheEndOfTheListStops", 3, {}, false, 2, +1, -1},
    {"RepeatAllStartsAgain", 3, {}, true, 2, +1, 0},
    {"PreviousGoesBack", 3, {}, false, 2, -1, 1},
    {"PreviousAtTheFirstStops", 3, {}, false, 0, -1, -1},
    {"PreviousAtTheFirstWrapsWithRepeatAll", 3, {}, true, 0, -1, 2},
    {"BrokenSongsArePassedOver", 4, {1, 2}, false, 0, +1, 3},
    {"BrokenSongsArePassedOverBackwards", 4, {1, 2}, false, 3, -1, 0},
    {"BrokenFirstSongIsPassedOver", 3, {0}, false, -1, +1, 1},
    {"BrokenLastSongsEndTheList", 3, {1, 2}, false, 0, +1, -1},
    {"RepeatAllWrapsPastBrokenSongs", 4, {3, 0}, true, 2, +1, 1},
    {"OnlyPlayableSongRepeatsItself", 3, {0, 2}, true, 1, +1, 1},
    {"EverySongBrokenGivesNone", 3, {0, 1, 2}, true, -1, +1, -1},
    {"EmptyListGivesNone", 0, {}, true, -1, +1, -1},
};

class PlaylistOrder : public testing::TestWithParam<TOrderCase> {};

TEST_P(PlaylistOrder, GivesTheSongToOpen) {
    const TOrderCase& C = GetParam();
    TPlaylist List;
    std::vector<std::string> Paths;
    for (int I = 0; I < C.Songs; ++I) Paths.push_back("/m/" + std::to_string(I) + ".mid");
    List.SetSongs(Paths);
    // Marked after SetSongs, which clears earlier marks.
    for (int I : C.Broken) List.MarkBroken(I, "Not a MIDI file");
    List.RepeatAll = C.RepeatAll;
    // The starting index is passed in, so the list's current song is never set here.
    EXPECT_EQ(List.Following(C.From, C.Step), C.Want);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaylistOrder, testing::ValuesIn(kOrderCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Playlist, OneSongIsNoPlaylistAndANewListStartsFresh) {
    TPlaylist List;
    List.SetSongs({"/m/a.mid"});
    EXPECT_FALSE(List.Active());
    List.SetSongs({"/m/a.mid", "/m/b.mid"});
    EXPECT_TRUE(List.Active());
    List.SetCurrent(1);
    List.MarkBroken(0, "Read beyond end of file");
    List.SetLength(1, 61000);
    EXPECT_EQ(List.Songs()[0].Problem, "Read beyond end of file");
    EXPECT_EQ(List.Songs()[1].LengthMs, 61000);
    List.MarkBroken(7, "out of the list");  // ignored

    // The first path is the same as before, yet its problem must be gone: what was noted belongs
    // to the old list, not to the path. A length of -1 means not known yet.
    List.SetSongs({"/m/a.mid", "/m/c.mid"});
    EXPECT_EQ(List.Current(), -1);
    EXPECT_EQ(List.Songs()[0].Problem, "");
    EXPECT_EQ(List.Songs()[1].LengthMs, -1);
}

}  // namespace
