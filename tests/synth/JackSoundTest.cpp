// The player through the test command's JACK server (dummy driver): a recording client of the
// test's own takes what Ruvo's ports play while two busy loops load the machine, and compares
// it with the offline render; the position lags what was rendered by the latency the server
// reports for Ruvo's port, and one period.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/RecordingCheck.h"
#include "synth/MediaPlayer.h"
#include "tests/support/SequencerTestSupport.h"

extern char** environ;

using namespace std::chrono_literals;

namespace {

constexpr int kRecordSeconds = 12;

// A JACK client with two input ports, recording into buffers allocated up front.
class TRecorder {
public:
    // JackNoStartServer makes a missing server show as a null client, which the test turns into a
    // skip. Otherwise the buffers are sized and the callback set before jack_activate, since
    // Process may run from then on and must not allocate on JACK's realtime thread. At 48000 Hz
    // each side holds 576000 samples.
    TRecorder() {
        jack_status_t Status{};
        FClient = jack_client_open("ruvo-test-recorder", JackNoStartServer, &Status);
        if (!FClient) return;
        FRate = int32_t(jack_get_sample_rate(FClient));
        FLeft.resize(size_t(FRate) * kRecordSeconds);
        FRight.resize(FLeft.size());
        FIn[0] = jack_port_register(FClient, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        FIn[1] = jack_port_register(FClient, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(FClient, &TRecorder::Process, this);
        jack_activate(FClient);
    }
    ~TRecorder() {
        // Closing the client ends the callbacks before the buffers they write to are destroyed
        // with the other members.
        if (FClient) jack_client_close(FClient);
    }
    jack_client_t* Client() const { return FClient; }
    int32_t Rate() const { return FRate; }
    const char* InputName(int I) const { return jack_port_name(FIn[I]); }
    void Start() { FRecording = true; }
    // Also true for a recorder without a client, whose buffers are empty.
    bool Full() const { return FFrames >= FLeft.size(); }

    // 16-bit interleaved stereo, as the render is written.
    std::vector<int16_t> Take() {
        FRecording = false;
        std::vector<int16_t> Out;
        // Only the first FFrames samples were recorded. Clamping comes before scaling so that a
        // float beyond full scale cannot wrap in 16 bits: 0.5 becomes 16384, and 1.2 becomes
        // 32767.
        for (size_t I = 0; I < FFrames; ++I)
            for (float V : {FLeft[I], FRight[I]})
                Out.push_back(int16_t(std::lround(std::clamp(V, -1.0f, 1.0f) * 32767.0f)));
        return Out;
    }

private:
    static int Process(jack_nframes_t Frames, void* Data) {
        auto* Self = static_cast<TRecorder*>(Data);
        // Zero means success to JACK, so the client stays in the graph while it waits for Start.
        if (!Self->FRecording) return 0;
        const auto* L = static_cast<const float*>(jack_port_get_buffer(Self->FIn[0], Frames));
        const auto* R = static_cast<const float*>(jack_port_get_buffer(Self->FIn[1], Frames));
        // The last period is cut to the room left: with 576000 samples and periods of 1024, the
        // callback at 575488 copies 512. After that N is 0 and nothing more is written.
        const size_t At = Self->FFrames, N = std::min<size_t>(Frames, Self->FLeft.size() - At);
        std::copy(L, L + N, Self->FLeft.begin() + ptrdiff_t(At));
        std::copy(R, R + N, Self->FRight.begin() + ptrdiff_t(At));
        // Stored after both copies, so a thread that reads the count finds the samples below it
        // already in place.
        Self->FFrames = At + N;
        return 0;
    }

    jack_client_t* FClient = nullptr;
    jack_port_t* FIn[2] = {nullptr, nullptr};
    int32_t FRate = 0;
    std::vector<float> FLeft, FRight;
    std::atomic<bool> FRecording{false};
    std::atomic<size_t> FFrames{0};
};

// Left output ports of the clients whose name starts with Ruvo. The names are copied, as the array
// from JACK is freed here; no match gives a null array and an empty set.
std::set<std::string> RuvoPorts(jack_client_t* Client) {
    std::set<std::string> Names;
    if (const char** Ports = jack_get_ports(Client, "^Ruvo[^:]*:out_left$", nullptr, 0)) {
        for (const char** P = Ports; *P; ++P) Names.insert(*P);
        jack_free(Ports);
    }
    return Names;
}

// Renders the demo song with the ruvo-wav program, unnormalised so that its level is not adjusted,
// and reads the file back as interleaved samples. Any failure gives an empty vector, which the
// test asserts against.
std::vector<int16_t> OfflineRender() {
    const std::string Path = (seqtest::TempDir() / "render.wav").string();
    const std::string Command = std::string(RUVO_BIN_DIR) + "/ruvo-wav --no-normalise \"" +
                                seqtest::DemoSong() + "\" \"" + Path + "\" >/dev/null";
    if (std::system(Command.c_str()) != 0) return {};
    SF_INFO Info{};
    SNDFILE* File = sf_open(Path.c_str(), SFM_READ, &Info);
    if (!File) return {};
    std::vector<int16_t> Samples(size_t(Info.frames) * size_t(Info.channels));
    // Keeps only what was really read; sf_readf_short counts frames, so the count is multiplied by
    // the channels.
    Samples.resize(size_t(sf_readf_short(File, Samples.data(), Info.frames)) * size_t(Info.channels));
    sf_close(File);
    return Samples;
}

// stress-ng beside the player for as long as it lives.
struct TLoad {
    pid_t Pid = 0;
    TLoad() {
        const char* Argv[] = {"stress-ng", "--cpu", "2", "-q", "--timeout", "30s", nullptr};
        if (posix_spawnp(&Pid, "stress-ng", nullptr, nullptr, const_cast<char**>(Argv), environ) != 0)
            Pid = 0;
    }
    ~TLoad() {
        // Pid 0 marks a failed start, and kill with 0 would signal the test's own process group.
        if (Pid <= 0) return;
        kill(Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
    }
};

// Takes a copy because nth_element reorders it. V must not be empty; an even count gives the upper
// middle value, so 1, 2, 3, 4 gives 3.
int32_t Median(std::vector<int32_t> V) {
    std::nth_element(V.begin(), V.begin() + ptrdiff_t(V.size() / 2), V.end());
    return V[V.size() / 2];
}

TEST(JackSoundTest, PlaysWithoutDropoutsUnderLoadAndCountsThePortsLatency) {
    if (std::system("command -v stress-ng >/dev/null") != 0) GTEST_SKIP() << "stress-ng is not installed";
    TRecorder Recorder;
    if (!Recorder.Client())
        GTEST_SKIP() << "no JACK server answers (JACK_DEFAULT_SERVER="
                     << (std::getenv("JACK_DEFAULT_SERVER") ? std::getenv("JACK_DEFAULT_SERVER") : "unset")
                     << "): the test command starts one";
    const std::vector<int16_t> Render = OfflineRender();
    ASSERT_FALSE(Render.empty()) << "ruvo-wav did not render the demo song";

    // Taken before the player exists, so another Ruvo already on this server is not mistaken for
    // it.
    const std::set<std::string> Before = RuvoPorts(Recorder.Client());
    unsetenv("RUVO_SILENT_AUDIO");
    setenv("RUVO_AUDIO_OUTPUT", "jack", 1);
    TMediaPlayerOptions Options;
    Options.Clock = TAudioClock::Device;
    TMediaPlayer Player(Options);
    Player.Open(seqtest::DemoSong());
    unsetenv("RUVO_AUDIO_OUTPUT");
    ASSERT_STREQ(Player.OutputName(), "JACK");
    ASSERT_EQ(Player.SampleRate(), Recorder.Rate());

    // Ruvo's ports are the ones that appeared with the player.
    std::string Left;
    for (const std::string& Name : RuvoPorts(Recorder.Client()))
        if (!Before.count(Name)) Left = Name;
    ASSERT_FALSE(Left.empty()) << "the player has no JACK port";
    // The port pattern ends in out_left, so dropping four characters leaves the stem that both
    // sides share.
    const std::string Right = Left.substr(0, Left.size() - 4) + "right";
    ASSERT_EQ(jack_connect(Recorder.Client(), Left.c_str(), Recorder.InputName(0)), 0);
    ASSERT_EQ(jack_connect(Recorder.Client(), Right.c_str(), Recorder.InputName(1)), 0);
    // So is the sound card's, as a user's player is.
    jack_port_t* Port = jack_port_by_name(Recorder.Client(), Left.c_str());
    // One connection is the recorder's, made above; a second one has to come from elsewhere.
    EXPECT_GE(jack_port_connected(Port), 2) << "not connected to the server's playback ports";

    // Recording starts before Play so that the opening of the song is not missed.
    Recorder.Start();
    Player.Play();
    std::this_thread::sleep_for(2s);  // the load starts once the song plays
    TLoad Load;
    ASSERT_GT(Load.Pid, 0) << "stress-ng does not start";

    // Meanwhile: the lag of the position, and the latency reported against the port's own.
    const auto Ms = [&](int32_t Frames) { return Frames * 1000 / Player.SampleRate(); };
    const int32_t Period = int32_t(jack_get_buffer_size(Recorder.Client()));
    std::vector<int32_t> Lead, Reported, Expected;
    // About 10 of the 12 seconds remain here, all of them under load, which at 50 ms a round gives
    // some 200 readings.
    while (!Recorder.Full()) {
        jack_latency_range_t Range{};
        jack_port_get_latency_range(Port, JackPlaybackLatency, &Range);
        // Zero when the position trails the rendering by exactly Latency(): 5000 ms rendered,
        // position 4950 and 2400 frames at 48000 Hz leave 0.
        Lead.push_back(Player.RenderedMs() - Player.Position() - Ms(Player.Latency()));
        Reported.push_back(Ms(Player.OutputLatency()));
        // A port latency of 1024 frames and a period of 1024 make 2048 frames, or 42 ms at 48000
        // Hz.
        Expected.push_back(Ms(int32_t(Range.max) + Period));
        std::this_thread::sleep_for(50ms);
    }
    const std::vector<int16_t> Recording = Recorder.Take();
    Player.Stop();

    // Medians keep a few readings delayed by the load from deciding the result.
    EXPECT_NEAR(Median(Reported), Median(Expected), 10);
    // Without this, two latencies of zero would agree and pass.
    EXPECT_GT(Median(Reported), 0);
    EXPECT_NEAR(Median(Lead), 0, 10);
    const TRecordingCheck C = CheckRecording(Render, Recording, Player.SampleRate());
    EXPECT_GT(C.Blocks, 800) << "less than 8 s of the song was recorded";
    EXPECT_TRUE(C.DropoutsMs.empty()) << C.DropoutsMs.size() << " dropouts, longest "
                                      << C.LongestDropoutMs << " ms";
    EXPECT_GE(C.EnvelopeCorrelation, 0.9);
    EXPECT_EQ(C.ClippedSamples, 0);
    std::printf("JACK: reported latency %d ms (port %d ms + period %d frames); %d blocks, "
                "longest dropout %d ms, envelope correlation %.3f\n",
                Median(Reported), Median(Expected) - Ms(Period), Period, C.Blocks,
                C.LongestDropoutMs, C.EnvelopeCorrelation);
}

}  // namespace
