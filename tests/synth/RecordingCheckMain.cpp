// recording_check [--dropouts-up-to MS] RENDER.wav RECORDING.wav: compares a recording of what
// was heard with the offline render of the song (16-bit stereo WAV files of one rate). Prints
// the figures; exits 1 when the sound dropped out for 50 ms or more, the loudness follows the
// render worse than a correlation of 0.9, or a sample clipped; 2 when a file cannot be read.
// With --dropouts-up-to, silences up to MS long pass, the song's own rests among them (the
// song runs late of the render after each dropout, so nothing else is compared).
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/RecordingCheck.h"

namespace {

bool ReadStereo(const char* Path, std::vector<int16_t>& Samples, int& Rate) {
    SF_INFO Info{};
    SNDFILE* File = sf_open(Path, SFM_READ, &Info);
    if (!File || Info.channels != 2) {
        std::fprintf(stderr, "recording_check: \"%s\" is no stereo sound file%s%s\n", Path,
                     File ? "" : ": ", File ? "" : sf_strerror(nullptr));
        if (File) sf_close(File);
        return false;
    }
    Samples.resize(size_t(Info.frames) * 2);
    Samples.resize(size_t(sf_readf_short(File, Samples.data(), Info.frames)) * 2);
    Rate = Info.samplerate;
    sf_close(File);
    return true;
}

}  // namespace

int main(int Argc, char** Argv) {
    int32_t AllowedMs = -1;
    if (Argc == 5 && std::string(Argv[1]) == "--dropouts-up-to") {
        AllowedMs = std::atoi(Argv[2]);
        Argv += 2;
        Argc -= 2;
    }
    if (Argc != 3) {
        std::fprintf(stderr, "usage: recording_check [--dropouts-up-to MS] RENDER.wav RECORDING.wav\n");
        return 2;
    }
    std::vector<int16_t> Render, Recording;
    int RenderRate = 0, RecordingRate = 0;
    if (!ReadStereo(Argv[1], Render, RenderRate) || !ReadStereo(Argv[2], Recording, RecordingRate))
        return 2;
    if (RenderRate != RecordingRate) {
        std::fprintf(stderr, "recording_check: the files' rates differ (%d, %d)\n", RenderRate,
                     RecordingRate);
        return 2;
    }
    const TRecordingCheck C = CheckRecording(Render, Recording, RenderRate);
    std::string Dropouts;
    for (int32_t Ms : C.DropoutsMs) Dropouts += " " + std::to_string(Ms);
    std::printf("compared %.1f s from %.2f s of the render: %zu dropouts of 50 ms or more "
                "(ms:%s), longest %d ms; longest silence %d ms; envelope correlation %.3f; %lld clipped "
                "samples\n",
                C.Blocks / 100.0, C.OffsetMs / 1000.0, C.DropoutsMs.size(),
                Dropouts.empty() ? " none" : Dropouts.c_str(), C.LongestDropoutMs, C.LongestSilenceMs,
                C.EnvelopeCorrelation, (long long)C.ClippedSamples);
    const bool Good = C.Blocks > 0 && C.ClippedSamples == 0 &&
                      (AllowedMs < 0 ? C.DropoutsMs.empty() && C.EnvelopeCorrelation >= 0.9
                                     : C.LongestSilenceMs <= AllowedMs);
    return Good ? 0 : 1;
}
