#include "export/VideoExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

#include "export/OfflineShow.h"
#include "export/VideoEncoder.h"
#include "export/VideoError.h"
#include "loudness/LoudnessNormalise.h"
#include "synth/MediaPlayer.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kTickMs = 100;
constexpr int32_t kTailMs = 500;  // the frame clock stops half a second after the song

TVideoContainer ContainerFor(const std::string& Path) {
    std::string Ext = fs::path(Path).extension().string();
    // Upper-case endings such as .MP4 match too; the unsigned char parameter matters because
    // tolower is undefined for negative values.
    std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                   [](unsigned char C) { return char(std::tolower(C)); });
    if (Ext == ".mp4") return TVideoContainer::Mp4;
    if (Ext == ".webm") return TVideoContainer::WebM;
    throw EVideoExportError("Cannot write \"" + Path + "\": the name must end in .mp4 or .webm");
}

// Removes the temporary file unless the export completed and renamed it.
class TPartialFile {
public:
    explicit TPartialFile(std::string Path) : FPath(std::move(Path)) {}
    ~TPartialFile() {
        std::error_code Ignored;
        if (!FKept) fs::remove(FPath, Ignored);
    }
    const std::string& Path() const { return FPath; }
    bool Create() {
        const int Fd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (Fd >= 0) ::close(Fd);
        return Fd >= 0;
    }
    void RenameTo(const std::string& Target) {
        std::error_code Ec;
        fs::rename(FPath, Target, Ec);
        if (Ec) throw EVideoExportError("Cannot write \"" + Target + "\": " + Ec.message());
        FKept = true;
    }

private:
    std::string FPath;
    bool FKept = false;
};

}  // namespace

// For example, out/a.mp4 becomes out/.a.mp4.part.
std::string PartialVideoPath(const std::string& OutPath) {
    const fs::path Out(OutPath);
    // Hidden and marked as partial, in the target's folder so that the rename cannot cross
    // file systems.
    return (Out.parent_path() / ("." + Out.filename().string() + ".part")).string();
}

TVideoExportSummary ExportVideo(const TVideoExportOptions& Options, const TExportProgress& Progress,
                                const std::atomic<bool>* Cancel,
                                const TExportPassProgress& Passes) {
    const TVideoContainer Container = ContainerFor(Options.OutPath);
    if (Options.FramesPerSecond % 10 != 0 || Options.FramesPerSecond < 10)
        throw EVideoExportError("The frame rate must be 10, 30 or 60 frames a second");
    const fs::path Folder = fs::absolute(Options.OutPath).parent_path();
    if (!fs::is_directory(Folder) || access(Folder.c_str(), W_OK | X_OK) != 0)
        throw EVideoExportError("Cannot write \"" + Options.OutPath +
                                "\": the folder is missing or not writable");
    // Permission bits do not tell everything (root, /proc, a full disk): the file is created
    // now, before the sound is measured and rendered, which takes seconds.
    TPartialFile Partial(PartialVideoPath(Options.OutPath));
    if (!Partial.Create())
        throw EVideoExportError("Cannot write \"" + Options.OutPath +
                                "\": the folder is missing or not writable");

    TVideoExportSummary Summary;
    // 4:2:0 pictures need even sizes.
    Summary.Width = std::max(2, Options.Width & ~1);
    Summary.Height = std::max(2, Options.Height & ~1);

    TMediaPlayerOptions PlayerOptions;
    PlayerOptions.SoundFont = Options.SoundFont;
    PlayerOptions.Clock = TAudioClock::Offline;
    TMediaPlayer Player(PlayerOptions);
    TOfflineShow Show({Options.MidiPath, Options.Mode, Options.Seed, Summary.Width, Summary.Height,
                       Options.FocalLength},
                      Player);
    Summary.LengthMs = Show.LengthMs();
    if (Options.Normalise) {
        // Measuring takes seconds on a long song: it reports, and a cancel ends it.
        struct TCancelled {};
        const TMeasureProgress Measured = [&](int Pass, int64_t Done, int64_t Total) {
            if (Cancel && Cancel->load()) throw TCancelled{};
            if (Passes) Passes(TExportPass::Measuring, Pass, Done, Total);
        };
        try {
            NormaliseLoudnessApart(Player, Options.MidiPath, PlayerOptions, kTailMs,
                                   kFileLoudnessLufs, Measured);
        } catch (const TCancelled&) {
            Summary.Cancelled = true;
            return Summary;
        }
    }

    TVideoFormat Format;
    Format.Width = Summary.Width;
    Format.Height = Summary.Height;
    Format.FramesPerSecond = Options.FramesPerSecond;
    Format.SampleRate = Player.SampleRate();
    std::optional<TVideoEncoder> Encoder;
    Encoder.emplace(Partial.Path(), Container, Format, Options.OutPath);

    const int FramesPerTick = Options.FramesPerSecond / 10;
    const int32_t SamplesPerTick = Format.SampleRate / (1000 / kTickMs);
    const int64_t SoundSamples = (int64_t(Summary.LengthMs) + kTailMs) * Format.SampleRate / 1000;
    const int32_t Total = int32_t((int64_t(Summary.LengthMs) + kTailMs + kTickMs - 1) / kTickMs);
    std::vector<float> Left(static_cast<size_t>(SamplesPerTick)), Right(Left.size());

    // The pictures of tick T are what the window shows from tick T to tick T + 1: the tick's
    // own at T ticks, then (above 10 a second) the ones between, evenly on the way to the
    // next tick. Tick 0 is the scene before the first tick. The tick that stops the clock
    // draws no picture: the sound ends there.
    const auto AddTickPictures = [&](int32_t Tick) {
        for (int K = 0; K < FramesPerTick; ++K)
            Encoder->AddPicture(Show.DrawBetween(double(K) / FramesPerTick).data(),
                                int64_t(Tick) * FramesPerTick + K, 1);
    };
    int64_t SoundDone = 0;
    AddTickPictures(0);
    for (int32_t Tick = 1; Show.Playing(); ++Tick) {
        if (Cancel && Cancel->load()) {
            Summary.Cancelled = true;
            return Summary;
        }
        // A frame clock that never stops would otherwise run forever.
        if (Tick > 2 * Total + 100)
            throw EVideoExportError(Options.MidiPath + ": the song does not come to an end");
        Player.Render(SamplesPerTick, Left.data(), Right.data());
        const int N = int(std::clamp<int64_t>(SoundSamples - SoundDone, 0, SamplesPerTick));
        Encoder->AddSound(Left.data(), Right.data(), N);
        SoundDone += N;
        Show.Tick();
        Summary.Ticks = Tick;
        if (Show.Playing()) AddTickPictures(Tick);
        if (Progress) Progress(Tick, std::max(Total, Tick));
        if (Passes) Passes(TExportPass::Rendering, 1, Tick, std::max(Total, Tick));
    }
    Encoder->Finish();
    Encoder.reset();
    Partial.RenameTo(Options.OutPath);
    return Summary;
}
