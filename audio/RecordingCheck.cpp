/*
 * Reduces both signals to one peak per 10 ms block, trims the recording to its sounding part,
 * slides that along the render to find where the loudness correlates best, and then compares the
 * two block by block at that offset. Clipping and plain silence are judged on the recording alone.
 * Dropouts depend on the alignment, since they are blocks silent in the recording where the render
 * sounds.
 */
#include "audio/RecordingCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t kBlockMs = 10;
constexpr float kSilent = 33.0f / 32768;  // below the faintest sound the synthesizer renders
constexpr int32_t kDropoutBlocks = 5;     // 50 ms

double Correlation(std::span<const float> A, std::span<const float> B) {
    const size_t N = std::min(A.size(), B.size());
    // The extra length of the longer span is ignored; a single pair has no variance to correlate.
    if (N < 2) return 0;
    double MeanA = 0, MeanB = 0;
    for (size_t I = 0; I < N; ++I) MeanA += A[I], MeanB += B[I];
    MeanA /= double(N);
    MeanB /= double(N);
    double AB = 0, AA = 0, BB = 0;
    for (size_t I = 0; I < N; ++I) {
        const double X = A[I] - MeanA, Y = B[I] - MeanB;
        AB += X * Y, AA += X * X, BB += Y * Y;
    }
    // A constant sequence has zero variance, so it scores 0 instead of dividing by zero.
    return AA > 0 && BB > 0 ? AB / std::sqrt(AA * BB) : 0;
}

// The loudness over 50 ms around each block: a song heard a few milliseconds off the render's
// block edges still matches it.
std::vector<float> Smoothed(std::span<const float> Peaks) {
    std::vector<float> Out(Peaks.size());
    for (size_t I = 0; I < Peaks.size(); ++I) {
        // Five blocks centred on I, fewer at the edges: block 0 averages blocks 0 to 2 and divides
        // by 3, so the ends are not pulled towards silence.
        const size_t From = I >= 2 ? I - 2 : 0, To = std::min(Peaks.size(), I + 3);
        float Sum = 0;
        for (size_t J = From; J < To; ++J) Sum += Peaks[J];
        Out[I] = Sum / float(To - From);
    }
    return Out;
}

std::ptrdiff_t FirstSounding(std::span<const float> Peaks) {
    // When no block sounds, the result is Peaks.size(), not -1.
    const auto It = std::find_if(Peaks.begin(), Peaks.end(), [](float P) { return P >= kSilent; });
    return It - Peaks.begin();
}

}  // namespace

std::vector<float> BlockPeaks(std::span<const int16_t> Interleaved, int32_t SampleRate) {
    // Counted in samples of both channels: 44100 Hz gives 441 frames, so 882 samples. A partial
    // block at the end is dropped.
    const size_t Block = size_t(SampleRate * kBlockMs / 1000) * 2;
    std::vector<float> Peaks;
    for (size_t At = 0; At + Block <= Interleaved.size(); At += Block) {
        int Peak = 0;
        for (size_t I = At; I < At + Block; ++I) Peak = std::max(Peak, std::abs(int(Interleaved[I])));
        Peaks.push_back(float(Peak) / 32768);
    }
    return Peaks;
}

TRecordingCheck CheckRecording(std::span<const int16_t> Render, std::span<const int16_t> Recording,
                               int32_t SampleRate) {
    TRecordingCheck Check;
    for (int16_t S : Recording) Check.ClippedSamples += (S == 32767 || S == -32768);
    const std::vector<float> Ref = BlockPeaks(Render, SampleRate);
    const std::vector<float> Rec = BlockPeaks(Recording, SampleRate);
    // From the recording's first sound to its last.
    const std::ptrdiff_t From = FirstSounding(Rec);
    std::ptrdiff_t To = std::ptrdiff_t(Rec.size());
    while (To > From && Rec[size_t(To - 1)] < kSilent) --To;
    // An all-silent recording has From equal to To and leaves here with only ClippedSamples filled
    // in.
    if (To - From < 2) return Check;
    const std::span<const float> Heard(Rec.data() + From, size_t(To - From));
    // Heard starts and ends with a sounding block, so only gaps inside the recording count.
    for (size_t I = 0, Run = 0; I < Heard.size(); ++I) {
        Run = Heard[I] < kSilent ? Run + 1 : 0;
        Check.LongestSilenceMs = std::max(Check.LongestSilenceMs, int32_t(Run) * kBlockMs);
    }

    // Where in the render the recording falls: the offset where the loudness matches best.
    Check.EnvelopeCorrelation = -2;
    std::ptrdiff_t Offset = 0;
    const std::vector<float> HeardLoudness = Smoothed(Heard);
    const std::vector<float> RefLoudness = Smoothed(Ref);
    // The whole recording lies within the render (unless it is the longer one): a short overlap
    // at the render's end would match anything.
    const std::ptrdiff_t Last = std::max<std::ptrdiff_t>(0, std::ptrdiff_t(Ref.size() - Heard.size()));
    // 1000 render blocks and 300 heard ones try offsets 0 to 700. For a longer recording the
    // difference is negative, and only offset 0 is tried.
    for (std::ptrdiff_t O = 0; O <= Last; ++O) {
        const double C =
            Correlation(HeardLoudness, std::span<const float>(RefLoudness).subspan(size_t(O)));
        // The strict comparison keeps the earliest of equally good offsets.
        if (C > Check.EnvelopeCorrelation) Check.EnvelopeCorrelation = C, Offset = O;
    }
    const std::span<const float> Song =
        std::span<const float>(Ref).subspan(size_t(Offset)).first(
            std::min(Heard.size(), Ref.size() - size_t(Offset)));
    Check.Blocks = int32_t(Song.size());
    Check.OffsetMs = int32_t(Offset * kBlockMs);

    int32_t Run = 0;
    // The extra step past the last block is never a dropout, so it closes a run that reaches the
    // end. A run of 7 blocks is listed as 70 ms; one of 4 only competes for the longest.
    for (size_t I = 0; I <= Song.size(); ++I) {
        const bool Dropped = I < Song.size() && Heard[I] < kSilent && Song[I] >= kSilent;
        if (Dropped) {
            ++Run;
            continue;
        }
        Check.LongestDropoutMs = std::max(Check.LongestDropoutMs, Run * kBlockMs);
        if (Run >= kDropoutBlocks) Check.DropoutsMs.push_back(Run * kBlockMs);
        Run = 0;
    }
    return Check;
}
