// ruvo-render: turns a song into the pictures Ruvo shows while playing it, with no window.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "RenderSong.h"
#include "VideoMain.h"

namespace {

// The defaults quoted here for mode, size, --from and --every repeat the initialisers in
// TRenderOptions, so the two must be changed together.
constexpr const char* Usage =
    "Usage: ruvo-render FILE.mid --out DIR [--mode 1-4] [--seed N] [--size WxH]\n"
    "                   [--from MS] [--to MS] [--every N]\n"
    "       ruvo-render FILE.mid --video OUT.mp4 [--mode 1-4] [--seed N] [--size WxH]\n"
    "                   [--fps 10|30|60] [--soundfont FILE] [--no-normalise]\n"
    "       ruvo-render --help\n"
    "\n"
    "Plays FILE.mid as Ruvo does after File/Open and Play, but silently and with no window:\n"
    "the song's position advances exactly 100 ms per tick, every tick runs the frame clock and\n"
    "the visualisation, and the picture after tick T (at T x 100 ms) is written as\n"
    "DIR/frame_TTTTTT.png. Nothing needs a display: the pictures are drawn offscreen.\n"
    "\n"
    "  --out DIR     folder for the pictures (created when missing)\n"
    "  --mode K      visualisation: 1 Flying cube (default), 2 Jumping cylinder,\n"
    "                3 Chaotic Sphere, 4 Flare\n"
    "  --seed N      seed of the random generator (default: from the clock, printed);\n"
    "                the same seed gives the same pictures\n"
    "  --size WxH    picture size in pixels (default 640x480)\n"
    "  --from MS     first time to draw, in ms (default 0)\n"
    "  --to MS       last time to draw, in ms (default: the end of the song plus 500 ms)\n"
    "  --every N     draw only ticks whose number is a multiple of N (default 1)\n"
    "  --help        print this text\n"
    "\n"
    "With --video, the pictures and the song's sound go into one video file instead:\n"
    "OUT.mp4 (H.264 and AAC) or OUT.webm (VP9 and Opus), from the start of the song to half\n"
    "a second after its end, sound and pictures in step. For example:\n"
    "  ruvo-render song.mid --video song.mp4 --mode 4 --size 1280x720 --fps 30\n"
    "  --video FILE  the video file (written under a temporary name until complete)\n"
    "  --fps F       frames a second: 10 (one per tick, default), 30 or 60 (each tick's\n"
    "                picture, then pictures moving on towards the next tick, as the\n"
    "                window draws with View > Smooth Motion)\n"
    "  --soundfont FILE  the SoundFont that plays the song\n"
    "                (default /usr/share/sounds/sf2/default-GM.sf2)\n"
    "  --no-normalise  keep the playback gain (by default the sound comes out at -16 LUFS,\n"
    "                as ruvo-wav writes it)\n"
    "Video sizes are even: an odd width or height loses its last column or row.\n"
    "Progress is shown on standard error when it is a terminal.\n"
    "\n"
    "Ticks before --from are still played, so every picture is the one the program shows.\n"
    "Exit status: 0 success, 1 bad arguments, 2 the song cannot be loaded, drawn or written\n"
    "(the message follows \"ruvo-render: \" on standard error), 3 a video export\n"
    "interrupted (Ctrl+C; no file is left).\n";

// Parses the whole of Text as a decimal T, or gives nullopt. T sets the range: "-1" is a number
// for int32_t but not for uint64_t.
template <typename T>
std::optional<T> Number(std::string_view Text) {
    T Value{};
    const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // from_chars stops quietly at the first character it cannot use, so the end check is what
    // refuses "12x". Empty text, a leading space or plus sign, and values too large for T are
    // refused as well.
    if (Ec != std::errc() || End != Text.data() + Text.size()) return std::nullopt;
    return Value;
}

// Returns the exit status, so that main can report and leave in one statement.
int BadArguments(const std::string& Message) {
    std::fprintf(stderr, "ruvo-render: %s\n%s", Message.c_str(), Usage);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    TRenderOptions Options;
    TVideoExportOptions Video;
    // These two flags record that an option was given, which its value cannot tell: "--from 0"
    // equals the default but still must not go with --video. They are judged after the loop
    // because options may come in any order.
    bool PicturesOnly = false;  // an option that only pictures take was given
    bool VideoOnly = false;     // an option that only a video takes was given
    // Kept apart from Options.Seed so that an explicit "--seed 0" differs from no seed at all.
    std::optional<uint64_t> Seed;
    bool HaveFile = false;
    for (int I = 1; I < argc; ++I) {
        const std::string_view Arg = argv[I];
        if (Arg == "--help" || Arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        // Has to be tested before the general "--" branch, which would take the next argument as
        // this option's value.
        if (Arg == "--no-normalise" || Arg == "--no-normalize") {
            Video.Normalise = false;
            VideoOnly = true;
        } else if (Arg.size() > 2 && Arg.substr(0, 2) == "--") {
            // Comes before the name is looked at, so an unknown option in last place is reported
            // as lacking a value.
            if (I + 1 >= argc) return BadArguments("option " + std::string(Arg) + " needs a value");
            const std::string_view Value = argv[++I];
            const std::string Bad =
                "bad value '" + std::string(Value) + "' for " + std::string(Arg);
            if (Arg == "--video" || Arg == "--soundfont") {
                // An empty path is refused here because, after the loop, an empty OutPath means
                // that no video was asked for.
                if (Value.empty()) return BadArguments(Bad);
                (Arg == "--video" ? Video.OutPath : Video.SoundFont) = Value;
                // --video does not set the flag itself: it is what makes the video-only options
                // valid.
                VideoOnly = VideoOnly || Arg == "--soundfont";
            } else if (Arg == "--fps") {
                const auto V = Number<int>(Value);
                if (!V || (*V != 10 && *V != 30 && *V != 60))
                    return BadArguments(Bad + " (10, 30 or 60)");
                Video.FramesPerSecond = *V;
                VideoOnly = true;
            } else if (Arg == "--out") {
                if (Value.empty()) return BadArguments(Bad);
                Options.OutDir = Value;
            } else if (Arg == "--mode") {
                const auto V = Number<int32_t>(Value);
                if (!V || *V < 1 || *V > 4) return BadArguments(Bad + " (1 to 4)");
                Options.Mode = *V;
            } else if (Arg == "--seed") {
                const auto V = Number<uint64_t>(Value);
                if (!V) return BadArguments(Bad);
                Seed = *V;
            } else if (Arg == "--size") {
                // Splits at the first "x": "1280x720" gives 1280 and 720. "640x" fails on its
                // empty second part and "640x480x2" on "480x2".
                const size_t X = Value.find('x');
                // Without the npos test, a value with no "x" would pass for both sides: substr(0,
                // npos) is the whole text, and npos + 1 wraps to 0, so "640" would be read as
                // 640x640.
                const auto W = X == Value.npos ? std::nullopt : Number<int>(Value.substr(0, X));
                const auto H = X == Value.npos ? std::nullopt : Number<int>(Value.substr(X + 1));
                if (!W || !H || *W < 1 || *H < 1 || *W > 8192 || *H > 8192)
                    return BadArguments(Bad + " (WxH, 1 to 8192 each)");
                Options.Width = *W;
                Options.Height = *H;
            } else if (Arg == "--from" || Arg == "--to") {
                // Parsed as a signed number, so that a negative time is refused by the range check
                // and the result fits the int32_t fields.
                const auto V = Number<int32_t>(Value);
                if (!V || *V < 0) return BadArguments(Bad);
                (Arg == "--from" ? Options.FromMs : Options.ToMs) = *V;
                PicturesOnly = true;
            } else if (Arg == "--every") {
                const auto V = Number<int32_t>(Value);
                // A step of 0 is refused along with negative ones, since ticks are chosen as
                // multiples of this number.
                if (!V || *V < 1) return BadArguments(Bad);
                Options.Every = *V;
                PicturesOnly = true;
            } else {
                return BadArguments("unknown option '" + std::string(Arg) + "'");
            }
        } else if (HaveFile) {
            return BadArguments("give only one file");
        } else {
            Options.MidiPath = Arg;
            HaveFile = true;
        }
    }
    if (!HaveFile) return BadArguments("no file given");
    // The output path alone decides between video and pictures; the checks below then refuse
    // options that belong to the other kind, and a run with no output at all.
    const bool WantVideo = !Video.OutPath.empty();
    if (WantVideo && !Options.OutDir.empty()) return BadArguments("give either --out or --video");
    if (WantVideo && PicturesOnly)
        return BadArguments("--from, --to and --every apply to pictures (--out), not to --video");
    if (!WantVideo && VideoOnly)
        return BadArguments("--fps, --soundfont and --no-normalise apply to --video, not to pictures (--out)");
    if (!WantVideo && Options.OutDir.empty())
        return BadArguments("no output folder given (--out DIR), nor a video file (--video FILE)");
    // Equal times are allowed and leave a single moment to draw. With --to not given, ToMs is
    // INT32_MAX, so --from alone cannot fail here.
    if (Options.FromMs > Options.ToMs) return BadArguments("--from lies after --to");

    // The seed is settled once, before the two kinds of output part, so both use the same rule. A
    // seed taken from the clock is stored in Options, which lets the summary print it and a later
    // --seed repeat the pictures.
    Options.Seed =
        Seed ? *Seed
             : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    // The options shared by both kinds were parsed into Options and are copied over here; the
    // frame rate, SoundFont, normalising and output path were stored in Video directly. A new
    // shared option needs a line here too, or a video would ignore it.
    if (WantVideo) {
        Video.MidiPath = Options.MidiPath;
        Video.Mode = Options.Mode;
        Video.Seed = Options.Seed;
        Video.Width = Options.Width;
        Video.Height = Options.Height;
        // The export reports its own result and errors, and its status is passed on unchanged,
        // including 3 for an interrupted run.
        return RunVideoExport(Video);
    }
    try {
        // Called without OnFrame, so nothing is reported per picture; the one summary line appears
        // only after the whole song has been rendered.
        const TRenderSummary Summary = RenderSong(Options);
        std::printf("%s: %d ms, %d ticks, %d pictures in %s (mode %d, seed %llu)\n",
                    Options.MidiPath.c_str(), Summary.LengthMs, Summary.Ticks, Summary.Frames,
                    Options.OutDir.c_str(), Options.Mode,
                    static_cast<unsigned long long>(Options.Seed));
    } catch (const std::exception& E) {
        // Failures to load, draw or write arrive here as exceptions and give status 2, apart from
        // the 1 of bad arguments.
        std::fprintf(stderr, "ruvo-render: %s\n", E.what());
        return 2;
    }
    return 0;
}
