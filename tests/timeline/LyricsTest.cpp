// The song's words: which events are words, their marks, their encoding and their times; the
// lines they are shown in.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "midi/MidiFile.h"
#include "tests/support/SmfBuilder.h"
#include "timeline/LyricLines.h"
#include "timeline/Lyrics.h"
#include "timeline/TextEncoding.h"

namespace {

using smf::Track;

// Type bytes of Standard MIDI File meta events: 0x05 is a lyric, 0x01 a plain text. Plain texts
// count as words only in a song that shows itself to be karaoke.
constexpr int kLyric = 0x05;
constexpr int kText = 0x01;

// A slash as Mark sets the flag for a new line, a backslash the one for a new verse; with 0 both
// stay false.
TLyricSyllable Syl(int32_t Ms, std::string Text, char Mark = 0) {
    return {Ms, std::move(Text), Mark == '/', Mark == '\\'};
}

struct TLyricsCase {
    const char* Name;
    std::function<smf::Bytes()> Make;
    TLyrics Expected;
    // Last and with a default, so that a row gives a file name only where the name decides the
    // result.
    std::string FileName = "song.mid";
};

const TLyricsCase kLyricsCases[] = {
    {"LyricEventsTimedWithEveryTempoOfTheSong",
     [] {
         // 96 ticks a quarter at 60 bpm, then 120 bpm from tick 96 (set in another track).
         Track Tempo, Words;
         // The first 96 ticks last 1000 ms, every later 96 last 500 ms. So "lo " at tick 48 falls
         // at 500 ms and "world" at tick 192 at 1000 + 500 = 1500 ms.
         Tempo.Tempo(0, 1000000).Tempo(96, 500000).EndOfTrack();
         Words.Meta(0, kLyric, "Hel").Meta(48, kLyric, "lo ").Meta(144, kLyric, "world");
         return smf::File(1, 96, {Tempo, Words.EndOfTrack()});
     },
     {Syl(0, "Hel"), Syl(500, "lo "), Syl(1500, "world")}},
    {"CarriageReturnBreaksTheLineLineFeedTheVerse",
     [] {
         Track T;
         // A break at the end of a text marks the syllable after it, one at the start marks its
         // own: the return behind "one" belongs to "two", the one before "four" to "four". The
         // break characters leave the text.
         T.Meta(0, kLyric, "one\r").Meta(96, kLyric, "two\n").Meta(96, kLyric, "three");
         T.Meta(96, kLyric, "\rfour");
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {Syl(0, "one"), Syl(500, "two", '/'), Syl(1000, "three", '\\'), Syl(1500, "four", '/')}},
    {"MarksAloneGoOnToTheNextSyllable",
     [] {
         Track T;
         // The event at tick 96 holds nothing but its mark, so it gives no syllable; the mark
         // waits for "b" at tick 192, which is 1000 ms.
         T.Meta(0, kLyric, "a").Meta(96, kLyric, "\r").Meta(96, kLyric, "b");
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {Syl(0, "a"), Syl(1000, "b", '/')}},
    {"KaraokeTextsWithHeadersAndMarks",
     [] {
         Track Info, Words;
         Info.Meta(0, kText, "@KMIDI KARAOKE FILE").Meta(0, kText, "@V0100").EndOfTrack();
         // Texts that begin with "@" are headers and give no syllables. A leading backslash or
         // slash becomes the verse or line flag and is cut from the text.
         Words.Meta(0, kText, "@LENGL").Meta(0, kText, "@TA song");
         Words.Meta(0, kText, "\\Twin").Meta(48, kText, "kle ").Meta(48, kText, "/lit");
         Words.Meta(48, kText, "tle");
         return smf::File(1, 96, {Info, Words.EndOfTrack()});
     },
     {Syl(0, "Twin", '\\'), Syl(250, "kle "), Syl(500, "lit", '/'), Syl(750, "tle")}},
    {"KaraokeWordsComeFromTheTrackWithTheMostTexts",
     [] {
         Track Info, Words;
         // Both tracks hold two texts, but one of these is a header. "Made by someone" must not
         // turn up among the words, so the tracks are not merged.
         Info.Meta(0, kText, "@KMIDI KARAOKE FILE").Meta(0, kText, "Made by someone");
         Words.Meta(0, kText, "la").Meta(96, kText, "la");
         return smf::File(1, 96, {Info.EndOfTrack(), Words.EndOfTrack()});
     },
     {Syl(0, "la"), Syl(500, "la")}},
    {"KarFileNameAloneMakesTextsWords",
     [] {
         Track T;
         // No "@K" header here: the extension alone decides, and in capitals too.
         T.Meta(0, kText, "/Hey").EndOfTrack();
         return smf::File(0, 96, {T});
     },
     {Syl(0, "Hey", '/')},
     "Song.KAR"},
    {"TextEventsOfAnOrdinarySongAreNoWords",
     [] {
         Track T;
         T.Meta(0, kText, "Copyright nobody").NoteOn(0, 0, 60, 90).NoteOff(96, 0, 60);
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {}},
    {"LyricEventsWinOverKaraokeTexts",
     [] {
         Track T;
         // All three events share tick 0, yet only the lyric event comes out; the two kinds are
         // never mixed.
         T.Meta(0, kText, "@KMIDI KARAOKE FILE").Meta(0, kText, "text").Meta(0, kLyric, "lyric");
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {Syl(0, "lyric")}},
    {"TextsThatAreNotUtf8ReadAsLatin1",
     [] {
         Track T;
         // The second literal is split because a hex escape takes every hex digit that follows,
         // and "b" and "e" are hex digits.
         T.Meta(0, kLyric, "caf\xE9 ")
             .Meta(96, kLyric,
                   "\xFC"
                   "ber");
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {Syl(0, "caf\xC3\xA9 "), Syl(500,
                                  "\xC3\xBC"
                                  "ber")}},
    {"Utf8TextsStayAsTheyAre",
     [] {
         Track T;
         T.Meta(0, kLyric, "caf\xC3\xA9").Meta(96, kLyric, "\xE6\xAD\x8C");
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {Syl(0, "caf\xC3\xA9"), Syl(500, "\xE6\xAD\x8C")}},
    {"TimeCodeDivisionTimesInRealTime",
     [] {
         Track T;  // 25 frames of 40 ticks: 1000 ticks a second, tempo ignored
         T.Tempo(0, 250000).Meta(1500, kLyric, "late");
         // The high byte 0xE7 is -25 as a signed byte, the frame rate negated; the low byte 0x28
         // is 40 ticks a frame.
         return smf::File(0, 0xE728, {T.EndOfTrack()});
     },
     {Syl(1500, "late")}},
    {"DivisionWithoutTimeGivesNoWords",
     [] {
         Track T;
         T.Meta(0, kLyric, "x");
         // With a division of 0 no tick has a time. The result is an empty list, not an exception
         // as from BuildNoteTable.
         return smf::File(0, 0, {T.EndOfTrack()});
     },
     {}},
};

class LyricsRead : public testing::TestWithParam<TLyricsCase> {};

TEST_P(LyricsRead, GivesTheSyllables) {
    const TLyricsCase& C = GetParam();
    const smf::Bytes Bytes = C.Make();
    TMidiFile File;
    // The bytes come from memory, but the name still has to be set, since ReadLyrics may take a
    // song for karaoke by its extension.
    File.SetFilename("/music/" + C.FileName);
    File.LoadFromMemory(Bytes.data(), Bytes.size());
    EXPECT_EQ(ReadLyrics(File), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LyricsRead, testing::ValuesIn(kLyricsCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TextEncoding, Utf8IsCheckedStrictly) {
    struct TRow {
        const char* Bytes;
        bool Utf8;
    };
    // The rejected rows cover stray and cut-off sequences, overlong forms, surrogates and values
    // past the end of Unicode.
    const TRow Rows[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xF0\x9F\x8E\xB5", true},
        {"\xE9", false},
        {"\xC3", false},
        {"\x80", false},
        {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF0\x8F\xBF\xBF", false},
    };
    for (const TRow& R : Rows) EXPECT_EQ(IsUtf8(R.Bytes), R.Utf8) << R.Bytes;
    // One bad sequence makes the whole text Latin-1: the single byte becomes two, the ASCII
    // letters stay.
    EXPECT_EQ(TextAsUtf8("na\xEFve"), "na\xC3\xAFve");
}

TLyrics Words(std::initializer_list<TLyricSyllable> S) {
    return TLyrics(S);
}

TEST(LyricLines, BreakAtMarksAndWrapLongLinesAtWordBoundaries) {
    const TLyrics Marked = Words({Syl(0, "a"), Syl(1, "b"), Syl(2, "c", '/'), Syl(3, "d", '\\')});
    const std::vector<TLyricLine> L = LyricLines(Marked);
    ASSERT_EQ(L.size(), 3u);
    EXPECT_EQ(L[0].First, 0u);
    EXPECT_EQ(L[0].Last, 2u);
    EXPECT_EQ(L[1].First, 2u);
    EXPECT_EQ(L[2].First, 3u);

    // Words without marks: a line ends past kWrapAt bytes, but never inside a word.
    TLyrics Long;
    // Only the odd syllables end in a space, so each word is an even syllable and the odd one
    // after it, 8 bytes together.
    for (int I = 0; I < 30; ++I) Long.push_back(Syl(I, I % 2 ? "ing " : "sing"));
    const std::vector<TLyricLine> W = LyricLines(Long);
    ASSERT_GT(W.size(), 1u);
    for (const TLyricLine& Line : W) {
        EXPECT_EQ(Line.First % 2, 0u) << "a line starts inside a word";
        size_t Bytes = 0;
        for (size_t I = Line.First; I < Line.Last; ++I) Bytes += Long[I].Text.size();
        // A line may run past kWrapAt until its current word ends, which is at most one word of 8
        // bytes.
        EXPECT_LE(Bytes, kWrapAt + 8);
    }
}

TEST(LyricLines, TheViewFollowsTheSyllableBeingSung) {
    // Line 0: "a b" at 1000 and 1500; line 1: "c" at 2000; verse 2: "d" at 3000.
    const TLyrics S =
        Words({Syl(1000, "a "), Syl(1500, "b"), Syl(2000, "c", '/'), Syl(3000, "d", '\\')});
    const std::vector<TLyricLine> L = LyricLines(S);
    struct TRow {
        int32_t Ms;
        TLyricView View;
    };
    // A view is the line's index, whether the line after it is shown too, and how many syllables
    // of the line have begun. At 1499 ms one has, at 1500 ms two.
    const TRow Rows[] = {
        {0, {0, true, 0}},     // before the words: the first lines, nothing sung
        {1000, {0, true, 1}},  // a syllable lights at its own time
        {1499, {0, true, 1}},  {1500, {0, true, 2}},
        {2000, {1, false, 1}},  // the next line is a new verse: not shown yet
        {3000, {2, false, 1}}, {99000, {2, false, 1}},
    };
    for (const TRow& R : Rows) EXPECT_EQ(LyricViewAt(S, L, R.Ms), R.View) << R.Ms;
    EXPECT_EQ(LyricViewAt({}, {}, 0), TLyricView{});
}

}  // namespace
