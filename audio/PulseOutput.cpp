#include "audio/PulseOutput.h"

#include <pthread.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sched.h>

#include <algorithm>
#include <chrono>

namespace {

using TClock = std::chrono::steady_clock;

// 10 ms periods in a 40 ms buffer: a busy desktop delays our thread by tens of milliseconds
// now and then, and the buffer covers that; a period is how soon sound resumes after an
// underrun, since the server starts again once one period has arrived.
constexpr int kPeriodMs = 10;
constexpr int kBufferMs = 40;
constexpr auto kRetryEvery = std::chrono::milliseconds(500);

// FluidSynth's own drivers ask for the same: a real-time thread where the user may have one
// (rtkit or limits); an ordinary one otherwise.
void TryRealtime() {
    sched_param Param{};
    Param.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), 20);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &Param);
}

pa_simple* Connect(int32_t SampleRate) {
    const pa_sample_spec Spec{PA_SAMPLE_FLOAT32NE, uint32_t(SampleRate), 2};
    const uint32_t FrameBytes = uint32_t(pa_frame_size(&Spec));
    const uint32_t Period = uint32_t(SampleRate * kPeriodMs / 1000);
    pa_buffer_attr Attr{};
    Attr.maxlength = uint32_t(-1);
    Attr.tlength = FrameBytes * uint32_t(SampleRate * kBufferMs / 1000);
    Attr.prebuf = FrameBytes * Period;
    Attr.minreq = FrameBytes * Period;
    Attr.fragsize = uint32_t(-1);
    int Error = 0;
    return pa_simple_new(nullptr, "Ruvo", PA_STREAM_PLAYBACK, nullptr, "Music", &Spec, nullptr,
                         &Attr, &Error);
}

}  // namespace

std::unique_ptr<TPulseOutput> TPulseOutput::Open(int32_t SampleRate, TRenderFunc Render,
                                                 void* Data, std::atomic<int32_t>& Latency) {
    pa_simple* Stream = Connect(SampleRate);
    if (!Stream) return nullptr;
    const int Period = SampleRate * kPeriodMs / 1000;
    return std::unique_ptr<TPulseOutput>(new TPulseOutput(Stream, SampleRate, Period, Render, Data, Latency));
}

TPulseOutput::TPulseOutput(pa_simple* Stream, int32_t SampleRate, int Period, TRenderFunc Render,
                           void* Data, std::atomic<int32_t>& Latency)
    : FStream(Stream),
      FSampleRate(SampleRate),
      FPeriod(Period),
      FRender(Render),
      FData(Data),
      FLeft(size_t(Period)),
      FRight(size_t(Period)),
      FInterleaved(2 * size_t(Period)),
      FLatency(Latency) {
    FThread = std::thread(&TPulseOutput::Run, this);
}

TPulseOutput::~TPulseOutput() {
    FStop = true;
    FThread.join();
    if (FStream) pa_simple_free(FStream);
}

void TPulseOutput::RenderPeriod() {
    std::fill(FLeft.begin(), FLeft.end(), 0.0f);
    std::fill(FRight.begin(), FRight.end(), 0.0f);
    float* Out[2] = {FLeft.data(), FRight.data()};
    FRender(FData, FPeriod, 0, nullptr, 2, Out);
    for (int I = 0; I < FPeriod; ++I) {
        FInterleaved[2 * size_t(I)] = FLeft[size_t(I)];
        FInterleaved[2 * size_t(I) + 1] = FRight[size_t(I)];
    }
}

bool TPulseOutput::Reconnect() {
    FStream = Connect(FSampleRate);
    if (FStream) ++FReconnects;
    return FStream != nullptr;
}

void TPulseOutput::Run() {
    TryRealtime();
    const auto PeriodTime = std::chrono::microseconds(int64_t(FPeriod) * 1000000 / FSampleRate);
    TClock::time_point NextRetry{}, NextPeriod{};
    int Error = 0;
    while (!FStop) {
        RenderPeriod();
        if (!FStream) {
            // The server is away: the song goes on at the clock's pace, unheard.
            FLatency = FPeriod;
            NextPeriod += PeriodTime;
            std::this_thread::sleep_until(NextPeriod);
            if (TClock::now() >= NextRetry) {
                NextRetry = TClock::now() + kRetryEvery;
                Reconnect();
            }
            continue;
        }
        // Blocks until the server has room: the server's clock paces the song.
        if (pa_simple_write(FStream, FInterleaved.data(), FInterleaved.size() * sizeof(float),
                            &Error) < 0) {
            pa_simple_free(FStream);
            FStream = nullptr;
            NextPeriod = TClock::now();
            NextRetry = NextPeriod + kRetryEvery;
            continue;
        }
        const pa_usec_t Latency = pa_simple_get_latency(FStream, &Error);
        if (Latency == pa_usec_t(-1)) continue;
        // The next period is heard after all that is queued now, and its end a period later.
        FLatency = int32_t(Latency * pa_usec_t(FSampleRate) / 1000000) + FPeriod;
    }
}
