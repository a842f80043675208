/*
 * Turns RGBA pictures and stereo float sound into one video file: pictures pass through a colour
 * converter to the video encoder, sound through a resampler and a FIFO to the audio encoder, and
 * the packets of both meet in one muxer. The constructor sets up this chain and writes the header,
 * AddPicture and AddSound feed it, and Finish empties it and writes the trailer. Both paths share
 * one packet and the muxer, so calls must not overlap. Failures from FFmpeg are thrown as
 * EVideoExportError, and the implementation object then releases what was already built.
 */
#include "export/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <mutex>

#include "export/VideoError.h"

namespace {

// FFmpeg and its encoders log to stderr by themselves; failures reach the user as exceptions.
void MuteFfmpegLog() {
    // The log level is one setting for the whole process, so the first encoder built sets it and
    // later ones leave it alone.
    static std::once_flag Once;
    std::call_once(Once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string AvError(int Code) {
    char Text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(Code, Text, sizeof Text);
    return Text;
}

// FFmpeg's free functions that take the address of a pointer null it afterwards; here that clears
// only the deleter's own copy, which is enough because the unique_ptr gives the pointer up anyway.
struct TCodecFree {
    void operator()(AVCodecContext* C) const { avcodec_free_context(&C); }
};
struct TFrameFree {
    void operator()(AVFrame* F) const { av_frame_free(&F); }
};
struct TPacketFree {
    void operator()(AVPacket* P) const { av_packet_free(&P); }
};
struct TSwsFree {
    void operator()(SwsContext* S) const { sws_freeContext(S); }
};
struct TSwrFree {
    void operator()(SwrContext* S) const { swr_free(&S); }
};
struct TFifoFree {
    void operator()(AVAudioFifo* F) const { av_audio_fifo_free(F); }
};

using TCodecContext = std::unique_ptr<AVCodecContext, TCodecFree>;
using TFrame = std::unique_ptr<AVFrame, TFrameFree>;

// Video and Audio are the names FFmpeg looks encoders up by; VideoName and AudioName appear in
// messages only.
struct TCodecChoice {
    const char* Video;
    const char* VideoName;
    const char* Audio;
    const char* AudioName;
    const char* Muxer;
};

TCodecChoice ChoiceFor(TVideoContainer Container) {
    if (Container == TVideoContainer::WebM)
        return {"libvpx-vp9", "VP9 (libvpx-vp9)", "libopus", "Opus (libopus)", "webm"};
    return {"libx264", "H.264 (libx264)", "aac", "AAC", "mp4"};
}

// Which encoders exist depends on how FFmpeg was built. The constructor asks for both before it
// opens the output, so a missing one is reported before anything is written.
const AVCodec* FindEncoder(const char* Name, const char* Shown) {
    const AVCodec* Codec = avcodec_find_encoder_by_name(Name);
    if (!Codec)
        throw EVideoExportError(std::string("This machine's FFmpeg has no ") + Shown + " encoder");
    return Codec;
}

// The input rate when the encoder takes it, else the highest it takes (Opus: 48000 only).
int SampleRateFor(const AVCodec* Codec, int Wanted) {
    // A null list means the encoder states no restriction. Otherwise the list ends with 0: 44100
    // wanted from a list of 48000 and 24000 gives 48000, and the resampler bridges the difference.
    if (!Codec->supported_samplerates) return Wanted;
    int Best = 0;
    for (const int* R = Codec->supported_samplerates; *R; ++R) {
        if (*R == Wanted) return Wanted;
        Best = std::max(Best, *R);
    }
    return Best;
}

// Floats as they come from the synthesizer when the encoder takes them, else its first format.
AVSampleFormat SampleFormatFor(const AVCodec* Codec) {
    if (!Codec->sample_fmts) return AV_SAMPLE_FMT_FLTP;
    // Planar and interleaved floats are equally welcome, so the encoder's own order decides
    // between them; the resampler produces whichever is returned.
    for (const AVSampleFormat* F = Codec->sample_fmts; *F != AV_SAMPLE_FMT_NONE; ++F)
        if (*F == AV_SAMPLE_FMT_FLTP || *F == AV_SAMPLE_FMT_FLT) return *F;
    return Codec->sample_fmts[0];
}

}  // namespace

// Owns everything the encoder uses. The two stream pointers are borrowed: they belong to Muxer and
// go with it.
struct TVideoEncoder::TImpl {
    std::string Path;
    TVideoFormat Format;
    AVFormatContext* Muxer = nullptr;
    AVStream* VideoStream = nullptr;
    AVStream* AudioStream = nullptr;
    TCodecContext Video, Audio;
    TFrame Picture, Sound;
    std::unique_ptr<AVPacket, TPacketFree> Packet{av_packet_alloc()};
    std::unique_ptr<SwsContext, TSwsFree> Scaler;
    std::unique_ptr<SwrContext, TSwrFree> Resampler;
    std::unique_ptr<AVAudioFifo, TFifoFree> Fifo;
    uint8_t** Scratch = nullptr;  // resampled sound before it goes into the FIFO
    int ScratchSamples = 0;
    int64_t SoundPts = 0;  // samples handed to the audio encoder so far
    bool Finished = false;

    ~TImpl() {
        // The samples and the array of plane pointers are separate allocations, so the samples go
        // first, while the array still leads to them.
        if (Scratch) av_freep(&Scratch[0]);
        av_freep(&Scratch);
        if (Muxer) {
            // Finish has already closed the file on success and left pb null. It is still open
            // here only when the export was given up, and then no trailer is written.
            if (Muxer->pb) avio_closep(&Muxer->pb);
            avformat_free_context(Muxer);
        }
    }

    [[noreturn]] void Fail(const std::string& What, int Code) const {
        throw EVideoExportError("Cannot write \"" + Path + "\": " + What + " (" + AvError(Code) +
                                ")");
    }

    // Opens one encoder and adds its stream to the muxer. Setup fills in the context before the
    // open, because the settings must stand by then; it is a plain function pointer, so the
    // lambdas passed in capture nothing and get this object as an argument. Streams are numbered
    // in the order of these calls.
    TCodecContext OpenCodec(const AVCodec* Codec, const char* Shown, AVStream*& Stream,
                            AVDictionary** Options, void (*Setup)(AVCodecContext*, TImpl&)) {
        TCodecContext C(avcodec_alloc_context3(Codec));
        if (!C) throw EVideoExportError("Out of memory for the " + std::string(Shown) + " encoder");
        Setup(C.get(), *this);
        // Such a container keeps the codec's setup data in its own header rather than in the
        // packets, and the encoder must know that before it is opened.
        if (Muxer->oformat->flags & AVFMT_GLOBALHEADER) C->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int Err = avcodec_open2(C.get(), Codec, Options);
        // Opening leaves the options it did not recognise in the dictionary; they are dropped
        // without an error.
        av_dict_free(Options);
        if (Err < 0) Fail(std::string("the ") + Shown + " encoder does not start", Err);
        Stream = avformat_new_stream(Muxer, nullptr);
        if (!Stream) Fail("no stream", AVERROR(ENOMEM));
        // Only a request: writing the header may replace it, which is why Encode rescales each
        // packet's times.
        Stream->time_base = C->time_base;
        // Copied after the open, since the encoder creates its setup data there.
        const int ParErr = avcodec_parameters_from_context(Stream->codecpar, C.get());
        if (ParErr < 0) Fail("stream parameters", ParErr);
        return C;
    }

    // Sends Frame (nullptr: the end) and writes every packet that comes out.
    void Encode(AVCodecContext* C, AVStream* Stream, const AVFrame* Frame) {
        // Each call reads packets until the encoder wants more input, so the next frame finds room
        // and EAGAIN from sending counts as a failure here.
        int Err = avcodec_send_frame(C, Frame);
        if (Err < 0) Fail("encoding failed", Err);
        for (;;) {
            Err = avcodec_receive_packet(C, Packet.get());
            // EAGAIN means the encoder needs another frame first, and EOF that it is empty after
            // the closing nullptr. A frame may yield no packet at all, as encoders hold some back.
            if (Err == AVERROR(EAGAIN) || Err == AVERROR_EOF) return;
            if (Err < 0) Fail("encoding failed", Err);
            // Every picture lasts one frame; without it the muxer guesses the last one's
            // length and the file's edit list cuts that picture off.
            if (C->codec_type == AVMEDIA_TYPE_VIDEO && Packet->duration == 0) Packet->duration = 1;
            // For example, frame 3 at 30 frames a second has time 3 in units of 1/30; in a stream
            // counting milliseconds it becomes 100.
            av_packet_rescale_ts(Packet.get(), C->time_base, Stream->time_base);
            Packet->stream_index = Stream->index;
            Err = av_interleaved_write_frame(Muxer, Packet.get());  // takes the packet's data
            if (Err < 0) Fail("the file cannot be written", Err);
        }
    }

    // Encodes the FIFO's sound in the encoder's frame size; at the end also the rest.
    void DrainSound(bool End) {
        // A frame size of 0 means the encoder takes any length, so 1024 is used, the same fallback
        // the constructor uses to size the Sound frame.
        const int FrameSize = Audio->frame_size > 0 ? Audio->frame_size : 1024;
        while (av_audio_fifo_size(Fifo.get()) >= FrameSize ||
               (End && av_audio_fifo_size(Fifo.get()) > 0)) {
            const int N = std::min(FrameSize, av_audio_fifo_size(Fifo.get()));
            // The encoder may still refer to the samples sent last time; this gives the frame a
            // buffer of its own before they are overwritten.
            int Err = av_frame_make_writable(Sound.get());
            if (Err < 0) Fail("sound frame", Err);
            // A short last frame is padded with silence unless the encoder takes it as it is.
            const bool Short = !(Audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
            Sound->nb_samples = Short ? FrameSize : N;
            // The whole frame is silenced first and N samples are then read over it. With 1500
            // samples left at the end and a frame size of 1024, the second round reads 476 and the
            // other 548 stay silent.
            av_samples_set_silence(Sound->data, 0, FrameSize, 2, Audio->sample_fmt);
            av_audio_fifo_read(Fifo.get(), reinterpret_cast<void**>(Sound->data), N);
            Sound->pts = SoundPts;
            // Counts real samples and not the padding, in the encoder's time base of one sample.
            SoundPts += N;
            Encode(Audio.get(), AudioStream, Sound.get());
        }
    }

    // Converts Count samples to the encoder's rate and format and appends them to the FIFO. A null
    // In makes the resampler give up what it holds back, while a Count of 0 with real pointers
    // does not.
    void Resample(const uint8_t** In, int Count) {
        // An upper bound that includes samples held from earlier calls. The scratch buffer grows
        // to the largest bound met and is then reused.
        const int Most = swr_get_out_samples(Resampler.get(), Count);
        if (Most > ScratchSamples) {
            if (Scratch) av_freep(&Scratch[0]);
            av_freep(&Scratch);
            int Err = av_samples_alloc_array_and_samples(&Scratch, nullptr, 2, Most,
                                                         Audio->sample_fmt, 0);
            if (Err < 0) Fail("sound buffer", Err);
            ScratchSamples = Most;
        }
        const int Got = swr_convert(Resampler.get(), Scratch, Most, In, Count);
        if (Got < 0) Fail("sound conversion", Got);
        if (av_audio_fifo_write(Fifo.get(), reinterpret_cast<void**>(Scratch), Got) < Got)
            Fail("sound buffer", AVERROR(ENOMEM));
    }
};

TVideoEncoder::TVideoEncoder(const std::string& Path, TVideoContainer Container,
                             const TVideoFormat& Format, const std::string& ShownPath)
    : FImpl(std::make_unique<TImpl>()) {
    // If a step below throws, FImpl is already complete and its destructor frees whatever had been
    // set up.
    MuteFfmpegLog();
    TImpl& I = *FImpl;
    I.Path = ShownPath.empty() ? Path : ShownPath;
    I.Format = Format;
    const TCodecChoice Choice = ChoiceFor(Container);
    const AVCodec* VideoCodec = FindEncoder(Choice.Video, Choice.VideoName);
    const AVCodec* AudioCodec = FindEncoder(Choice.Audio, Choice.AudioName);
    // The muxer is chosen by name and not by the ending of Path, which may be a temporary name
    // such as ".song.mp4.part".
    int Err = avformat_alloc_output_context2(&I.Muxer, nullptr, Choice.Muxer, Path.c_str());
    if (Err < 0 || !I.Muxer) I.Fail("no " + std::string(Choice.Muxer) + " writer", Err);

    AVDictionary* VideoOptions = nullptr;
    if (Container == TVideoContainer::Mp4) {
        // Fast enough to stay ahead of the pictures on two cores; quality for flat colours.
        av_dict_set(&VideoOptions, "preset", "veryfast", 0);
        av_dict_set(&VideoOptions, "crf", "20", 0);
    } else {
        av_dict_set(&VideoOptions, "deadline", "realtime", 0);
        av_dict_set(&VideoOptions, "cpu-used", "8", 0);
        av_dict_set(&VideoOptions, "crf", "32", 0);
        av_dict_set(&VideoOptions, "row-mt", "1", 0);
    }
    I.Video = I.OpenCodec(VideoCodec, Choice.VideoName, I.VideoStream, &VideoOptions,
                          [](AVCodecContext* C, TImpl& Self) {
                              C->width = Self.Format.Width;
                              C->height = Self.Format.Height;
                              // One unit is one frame, so a picture's time stamp is simply its
                              // frame index.
                              C->time_base = {1, Self.Format.FramesPerSecond};
                              C->framerate = {Self.Format.FramesPerSecond, 1};
                              C->pix_fmt = AV_PIX_FMT_YUV420P;
                              // At most ten seconds between key frames: 300 frames at 30 a second.
                              C->gop_size = 10 * Self.Format.FramesPerSecond;
                              C->bit_rate = 0;  // constant quality
                              // How swscale converts by default: limited-range BT.601.
                              C->color_range = AVCOL_RANGE_MPEG;
                              C->colorspace = AVCOL_SPC_SMPTE170M;
                              C->color_primaries = AVCOL_PRI_SMPTE170M;
                              C->color_trc = AVCOL_TRC_SMPTE170M;
                          });
    AVDictionary* AudioOptions = nullptr;
    I.Audio = I.OpenCodec(AudioCodec, Choice.AudioName, I.AudioStream, &AudioOptions,
                          [](AVCodecContext* C, TImpl& Self) {
                              C->sample_fmt = SampleFormatFor(C->codec);
                              // May differ from the rate of the sound handed in; the time base
                              // below and the resampler's output follow this one.
                              C->sample_rate = SampleRateFor(C->codec, Self.Format.SampleRate);
                              const AVChannelLayout Stereo = AV_CHANNEL_LAYOUT_STEREO;
                              av_channel_layout_copy(&C->ch_layout, &Stereo);
                              C->bit_rate = 160000;
                              C->time_base = {1, C->sample_rate};
                          });

    I.Picture.reset(av_frame_alloc());
    I.Sound.reset(av_frame_alloc());
    if (!I.Picture || !I.Sound) I.Fail("frames", AVERROR(ENOMEM));
    I.Picture->format = I.Video->pix_fmt;
    I.Picture->width = Format.Width;
    I.Picture->height = Format.Height;
    if ((Err = av_frame_get_buffer(I.Picture.get(), 0)) < 0) I.Fail("picture buffer", Err);
    // Known only once the audio encoder is open, so the sound frame and the FIFO are made after
    // it.
    const int FrameSize = I.Audio->frame_size > 0 ? I.Audio->frame_size : 1024;
    I.Sound->format = I.Audio->sample_fmt;
    I.Sound->sample_rate = I.Audio->sample_rate;
    av_channel_layout_copy(&I.Sound->ch_layout, &I.Audio->ch_layout);
    I.Sound->nb_samples = FrameSize;
    if ((Err = av_frame_get_buffer(I.Sound.get(), 0)) < 0) I.Fail("sound buffer", Err);

    // Source and target have the same size: only the colours are converted and the chroma reduced.
    I.Scaler.reset(sws_getContext(Format.Width, Format.Height, AV_PIX_FMT_RGBA, Format.Width,
                                  Format.Height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                  nullptr));
    if (!I.Scaler) I.Fail("picture conversion", AVERROR(EINVAL));
    SwrContext* Swr = nullptr;
    AVChannelLayout Stereo = AV_CHANNEL_LAYOUT_STEREO;
    Err = swr_alloc_set_opts2(&Swr, &I.Audio->ch_layout, I.Audio->sample_fmt, I.Audio->sample_rate,
                              &Stereo, AV_SAMPLE_FMT_FLTP, Format.SampleRate, 0, nullptr);
    // Handed over before the check, so that a failure below still frees it.
    I.Resampler.reset(Swr);
    if (Err < 0 || (Err = swr_init(Swr)) < 0) I.Fail("sound conversion", Err);
    // The capacity is only a start, as writing enlarges the FIFO when needed.
    I.Fifo.reset(av_audio_fifo_alloc(I.Audio->sample_fmt, 2, FrameSize));
    if (!I.Fifo) I.Fail("sound buffer", AVERROR(ENOMEM));

    if ((Err = avio_open(&I.Muxer->pb, Path.c_str(), AVIO_FLAG_WRITE)) < 0)
        I.Fail("the file cannot be created", Err);
    // Needs both streams in place and the file open, so it comes last; packets can be written only
    // after it.
    if ((Err = avformat_write_header(I.Muxer, nullptr)) < 0)
        I.Fail("the header cannot be written", Err);
}

// Defined here because TImpl is incomplete in the header, and the unique_ptr needs the full type
// to delete it.
TVideoEncoder::~TVideoEncoder() = default;

// Converts the picture once and encodes it Count times. First 30 and Count 3 at 10 frames a second
// give the stamps 30, 31 and 32, shown from 3.0 to 3.3 seconds.
void TVideoEncoder::AddPicture(const uint8_t* Rgba, int64_t First, int Count) {
    TImpl& I = *FImpl;
    // Frames sent by the previous call may still be in use by the encoder, so the conversion must
    // not write into their buffer.
    int Err = av_frame_make_writable(I.Picture.get());
    if (Err < 0) I.Fail("picture buffer", Err);
    const uint8_t* Src[1] = {Rgba};
    // Rows are tightly packed, four bytes a pixel: 2560 bytes at a width of 640.
    const int Stride[1] = {I.Format.Width * 4};
    sws_scale(I.Scaler.get(), Src, Stride, 0, I.Format.Height, I.Picture->data,
              I.Picture->linesize);
    for (int K = 0; K < Count; ++K) {
        // The encoder may still hold the frame: a copy keeps the picture for the next one.
        if ((Err = av_frame_make_writable(I.Picture.get())) < 0) I.Fail("picture buffer", Err);
        I.Picture->pts = First + K;
        I.Encode(I.Video.get(), I.VideoStream, I.Picture.get());
    }
}

// The two channels are passed as the planes of planar float, left first, as the resampler was set
// up to read. Less than a full encoder frame stays in the FIFO for the next call, and the caller
// may reuse its buffers on return.
void TVideoEncoder::AddSound(const float* Left, const float* Right, int Count) {
    const uint8_t* In[2] = {reinterpret_cast<const uint8_t*>(Left),
                            reinterpret_cast<const uint8_t*>(Right)};
    FImpl->Resample(In, Count);
    FImpl->DrainSound(false);
}

// The order matters: the resampler's rest must reach the FIFO before that is emptied, and both
// encoders must be drained before the trailer. The closing nullptr ends each encoder's input, so
// no pictures or sound can follow.
void TVideoEncoder::Finish() {
    TImpl& I = *FImpl;
    if (I.Finished) return;
    I.Resample(nullptr, 0);  // what the resampler still holds
    I.DrainSound(true);
    I.Encode(I.Video.get(), I.VideoStream, nullptr);
    I.Encode(I.Audio.get(), I.AudioStream, nullptr);
    int Err = av_write_trailer(I.Muxer);
    if (Err < 0) I.Fail("the file cannot be completed", Err);
    // Closing flushes buffered bytes, so a write error can first show up here; checking it keeps
    // an incomplete file from passing as finished.
    if ((Err = avio_closep(&I.Muxer->pb)) < 0) I.Fail("the file cannot be closed", Err);
    I.Finished = true;
}
