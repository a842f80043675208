/*
 * Turns a MIDI file's text events into timed syllables. ReadLyrics takes the lyric events, or
 * failing those the text events of the track KaraokeTrack picks, and settles one encoding for them
 * all. It then walks them in tick order, turning break marks into flags and asking TTickClock for
 * each time. The clock only moves forward, so that order matters.
 */
#include "timeline/Lyrics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "midi/MidiFile.h"
#include "midi/Tempo.h"
#include "midi/TempoMap.h"
#include "timeline/TextEncoding.h"

namespace {

constexpr uint8_t kTextEvent = 0x01;
constexpr uint8_t kLyricEvent = 0x05;

struct TTimedText {
    // Bytes is a view that owns nothing, so a list of these is usable only while the file's events
    // stay in place.
    int32_t Tick;
    std::string_view Bytes;
};

bool IsMeta(const TMidiEvent& E, uint8_t Type) {
    return E.Status == 0xFF && E.Data1 == Type;
}

bool EndsWithKar(const std::string& Name) {
    if (Name.size() < 4) return false;
    std::string Tail = Name.substr(Name.size() - 4);
    // The cast keeps bytes above 0x7F from reaching tolower as negative values, which is
    // undefined.
    for (char& C : Tail) C = char(std::tolower(uint8_t(C)));
    return Tail == ".kar";
}

// The texts of type Type in playing order: by tick, then track, then file order.
std::vector<TTimedText> TextsOf(const TMidiFile& File, uint8_t Type, int32_t OnlyTrack = -1) {
    std::vector<TTimedText> Out;
    for (int32_t R = 0; R < File.NumberOfTracks(); ++R) {
        if (OnlyTrack >= 0 && R != OnlyTrack) continue;
        const TMidiTrack& T = *File.TrackAt(R);
        for (int32_t I = 0; I < T.EventCount(); ++I) {
            const TMidiEvent& E = *T.EventAt(I);
            if (IsMeta(E, Type)) Out.push_back({E.AbsoluteTicks, E.Text});
        }
    }
    std::stable_sort(Out.begin(), Out.end(),
                     [](const TTimedText& A, const TTimedText& B) { return A.Tick < B.Tick; });
    return Out;
}

// A karaoke file's words track: the one with the most sung (not "@") text events; -1 when
// the file is no karaoke file.
int32_t KaraokeTrack(const TMidiFile& File) {
    bool Karaoke = EndsWithKar(File.Filename());
    int32_t Best = -1, BestCount = 0;
    for (int32_t R = 0; R < File.NumberOfTracks(); ++R) {
        const TMidiTrack& T = *File.TrackAt(R);
        int32_t Sung = 0;
        for (int32_t I = 0; I < T.EventCount(); ++I) {
            const TMidiEvent& E = *T.EventAt(I);
            if (!IsMeta(E, kTextEvent) || E.Text.empty()) continue;
            if (E.Text[0] == '@')
                Karaoke = true;
            else
                ++Sung;
        }
        // Strictly greater, so on a tie the lower track wins. With no sung text at all Best stays
        // -1, even in a karaoke file.
        if (Sung > BestCount) Best = R, BestCount = Sung;
    }
    return Karaoke ? Best : -1;
}

// Times ticks in playing order with every tempo of the song.
class TTickClock {
public:
    explicit TTickClock(const TMidiFile& File) : Map(File.Division()) {
        for (int32_t R = 0; R < File.NumberOfTracks(); ++R) {
            const TMidiTrack& T = *File.TrackAt(R);
            for (int32_t I = 0; I < T.EventCount(); ++I)
                if (const uint32_t Us = TempoOf(*T.EventAt(I)))
                    Tempos.push_back({T.EventAt(I)->AbsoluteTicks, Us});
        }
        std::stable_sort(Tempos.begin(), Tempos.end(),
                         [](const TTempo& A, const TTempo& B) { return A.Tick < B.Tick; });
    }
    // Ticks come in order, never falling.
    int32_t TimeMs(int32_t Tick) {
        // A tempo on the very tick asked for is applied first. Next never moves back, so a lower
        // tick asked for later would be timed with tempos that lie after it.
        for (; Next < Tempos.size() && Tempos[Next].Tick <= Tick; ++Next)
            Map.Apply(Tempos[Next].UsPerQuarter, Tempos[Next].Tick);
        return int32_t(std::llrint(std::max(0.0L, Map.TimeMs(Tick))));
    }

private:
    struct TTempo {
        int32_t Tick;
        uint32_t UsPerQuarter;
    };
    TTempoMap Map;
    std::vector<TTempo> Tempos;
    size_t Next = 0;
};

}  // namespace

TLyrics ReadLyrics(const TMidiFile& File) {
    // Checked before the clock is built on this division.
    if (!File.Division().GivesTime()) return {};
    std::vector<TTimedText> Texts = TextsOf(File, kLyricEvent);
    const bool Karaoke = Texts.empty();
    if (Karaoke) {
        const int32_t Track = KaraokeTrack(File);
        if (Track < 0) return {};
        Texts = TextsOf(File, kTextEvent, Track);
    }
    // One decision for the whole song: a character split over two syllables still reads.
    std::string All;
    for (const TTimedText& T : Texts) All += T.Bytes;
    const bool Utf8 = IsUtf8(All);

    TLyrics Out;
    TTickClock Clock(File);
    bool PendingLine = false, PendingParagraph = false;
    for (const TTimedText& T : Texts) {
        std::string_view S = T.Bytes;
        // Skipped before the pending flags are cleared, so a header between two syllables does not
        // swallow a break.
        if (Karaoke && !S.empty() && S[0] == '@') continue;
        bool Line = PendingLine, Paragraph = PendingParagraph;
        PendingLine = PendingParagraph = false;
        // Marks before the words belong to this syllable, after them to the next one.
        for (; !S.empty(); S.remove_prefix(1)) {
            if (S[0] == '\\' || S[0] == '\n')
                Paragraph = true;
            else if (S[0] == '/' || S[0] == '\r')
                Line = true;
            else
                break;
        }
        // Only CR and LF count at this end; a trailing "/" or "\" stays in the text. For "la\r\n"
        // the loop strips the LF, then the CR, setting both pending flags, and the next syllable
        // starts a paragraph.
        for (; !S.empty(); S.remove_suffix(1)) {
            if (S.back() == '\n')
                PendingParagraph = true;
            else if (S.back() == '\r')
                PendingLine = true;
            else
                break;
        }
        // A lone "\r" is consumed by the first loop and sets Line, so without this hand-over its
        // break would be lost.
        if (S.empty()) {
            // Only marks: they go on to the next syllable.
            PendingLine = PendingLine || Line;
            PendingParagraph = PendingParagraph || Paragraph;
            continue;
        }
        // A paragraph outranks a line, so at most one of the two flags is set.
        Out.push_back({Clock.TimeMs(T.Tick), Utf8 ? std::string(S) : Latin1ToUtf8(S),
                       Line && !Paragraph, Paragraph});
    }
    return Out;
}
