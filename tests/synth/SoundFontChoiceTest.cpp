// Choosing another SoundFont while the player runs: it loads beside the one in use, takes
// over when no song plays, and a file that does not load changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/SequencerTestSupport.h"
#include "synth/MediaPlayer.h"
#include "tests/support/TinySoundFont.h"

namespace {

using seqtest::TempDir;
using seqtest::WriteSong;
using smf::Track;

// Waits for the answer of ChangeSoundFont.
struct TAnswer {
    std::mutex Lock;
    std::condition_variable Came;
    bool Done = false;
    std::string Error;

    std::function<void(const std::string&)> Callback() {
        return [this](const std::string& E) {
            std::lock_guard<std::mutex> L(Lock);
            Done = true;
            Error = E;
            Came.notify_all();
        };
    }
    std::string Wait() {
        std::unique_lock<std::mutex> L(Lock);
        EXPECT_TRUE(Came.wait_for(L, std::chrono::seconds(30), [this] { return Done; }));
        Done = false;
        return Error;
    }
};

// What the song's note (A4 on the piano, from 500 ms) sounds like: how loud, and how even its
// level is (RMS over peak: high for the tiny font's square wave, far lower for a piano).
struct TSound {
    float Peak;
    float Evenness;
};

class SoundFontChoice : public testing::Test {
protected:
    SoundFontChoice() {
        TMediaPlayerOptions Options;
        Options.Clock = TAudioClock::Offline;
        Player = std::make_unique<TMediaPlayer>(Options);
        Player->Open(WriteSong("drum-piano.mid", smf::File(0, 480,
                                                           {Track()
                                                                .Program(0, 0, 0)
                                                                .NoteOn(480, 0, 69, 120)
                                                                .NoteOff(960, 0, 69)
                                                                .EndOfTrack(960)})));
    }

    // The song played from its start.
    TSound PlayFromStart() {
        Player->Stop();
        Player->Rewind();
        Player->Play();
        std::vector<float> Left(44100), Right(44100);
        Player->Render(int32_t(Left.size()), Left.data(), Right.data());
        float Peak = 0;
        double Power = 0;
        const size_t From = 22050 + 2205, To = 44100;
        for (size_t I = From; I < To; ++I) {
            Peak = std::max(Peak, std::fabs(Left[I]));
            Power += double(Left[I]) * Left[I];
        }
        const float Rms = float(std::sqrt(Power / double(To - From)));
        return {Peak, Peak > 0 ? Rms / Peak : 0};
    }

    std::unique_ptr<TMediaPlayer> Player;
    TAnswer Answer;
};

constexpr float kHeard = 0.01f;
constexpr float kSquare = 0.6f;  // measured: the square 0.77, the GM piano 0.35

TEST_F(SoundFontChoice, ALoadedSoundFontIsHeardFromTheNextPlay) {
    const TSound Default = PlayFromStart();
    EXPECT_GT(Default.Peak, kHeard);
    EXPECT_LT(Default.Evenness, kSquare);
    const std::string Tiny = (TempDir() / "tiny.sf2").string();
    tinysf::Write(Tiny);

    // Loaded while the song plays: the song goes on with the font it has.
    Player->Rewind();
    Player->Play();
    Player->ChangeSoundFont(Tiny, Answer.Callback());
    EXPECT_EQ(Answer.Wait(), "");
    Player->UseLoadedSoundFont();
    EXPECT_TRUE(Player->IsPlaying());

    for (int Round = 0; Round < 2; ++Round) {  // and it stays
        const TSound Chosen = PlayFromStart();
        EXPECT_GT(Chosen.Peak, kHeard) << "the new SoundFont plays nothing";
        EXPECT_GT(Chosen.Evenness, kSquare) << "the General MIDI font is still heard";
    }
}

TEST_F(SoundFontChoice, AFileThatDoesNotLoadChangesNothing) {
    const std::string Text = (TempDir() / "notes.sf2").string();
    std::ofstream(Text) << "not a SoundFont";
    const std::string Cut = (TempDir() / "cut.sf2").string();
    tinysf::Write(Cut);
    std::filesystem::resize_file(Cut, 200);

    for (const std::string& Bad : {Text, Cut, (TempDir() / "missing.sf2").string()}) {
        Player->ChangeSoundFont(Bad, Answer.Callback());
        const std::string Error = Answer.Wait();
        EXPECT_NE(Error.find("\"" + Bad + "\" cannot be loaded"), std::string::npos) << Error;
        Player->UseLoadedSoundFont();
        const TSound After = PlayFromStart();
        EXPECT_GT(After.Peak, kHeard) << Bad;
        EXPECT_LT(After.Evenness, kSquare) << Bad;
    }
}

// Closing the program while a chosen SoundFont loads: the load is abandoned, nothing is left
// behind (the sanitizer builds check the memory), and the player goes at once.
TEST_F(SoundFontChoice, DestroyingThePlayerDuringALoadIsClean) {
    Player->ChangeSoundFont("/usr/share/sounds/sf2/default-GM.sf2", Answer.Callback());
    const auto Start = std::chrono::steady_clock::now();
    Player.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
}

}  // namespace
