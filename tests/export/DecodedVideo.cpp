/*
 * Decodes a whole media file into memory with FFmpeg's libraries: the luma of the pictures with
 * their times, and the sound summed to one channel. DecodeVideo notes each stream's properties and
 * opens a decoder for video and audio, then feeds the packets to them in file order. Drain hands
 * the frames that come out to Collect, which appends them to the result. At the end the decoders
 * are flushed the same way.
 */
#include "DecodedVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Frees the decoder on a throw too; for a stream without one the pointer stays null, which
// avcodec_free_context accepts.
struct TDecoder {
    AVCodecContext* Context = nullptr;
    ~TDecoder() { avcodec_free_context(&Context); }
};

// An unknown time or duration becomes 0; otherwise ticks times the time base, so 1024 ticks of
// 1/512 s are 2 s.
double Seconds(int64_t Ts, AVRational Base) {
    return Ts == AV_NOPTS_VALUE ? 0 : double(Ts) * av_q2d(Base);
}

void Collect(TDecodedVideo& Out, const AVStream* Stream, const AVFrame* F) {
    const double Time = Seconds(F->best_effort_timestamp, Stream->time_base);
    if (Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        TDecodedVideo::TPicture P{Time, std::vector<uint8_t>(size_t(F->width) * F->height)};
        // Copied row by row because linesize may be larger than the width; the copy has no
        // padding, so pixel (X, Y) is at Y * width + X.
        for (int Y = 0; Y < F->height; ++Y)
            std::memcpy(&P.Luma[size_t(Y) * F->width], F->data[0] + size_t(Y) * F->linesize[0],
                        size_t(F->width));
        Out.Pictures.push_back(std::move(P));
        return;
    }
    if (Out.Sound.empty()) Out.SoundStart = Time;
    const int Channels = F->ch_layout.nb_channels;
    for (int I = 0; I < F->nb_samples; ++I) {
        // Channels are added, not averaged: 0.5 on both sides of a stereo sound gives 1.0.
        float Sum = 0;
        for (int C = 0; C < Channels; ++C) {
            switch (F->format) {
                case AV_SAMPLE_FMT_FLTP:
                    Sum += reinterpret_cast<const float*>(F->data[C])[I];
                    break;
                case AV_SAMPLE_FMT_FLT:
                    // Interleaved samples share one plane: sample 3 of the second of two channels
                    // is at 3 * 2 + 1 = 7.
                    Sum += reinterpret_cast<const float*>(F->data[0])[I * Channels + C];
                    break;
                default:
                    throw std::runtime_error("unexpected decoded sample format");
            }
        }
        Out.Sound.push_back(Sum);
    }
}

void Drain(TDecodedVideo& Out, const AVStream* Stream, AVCodecContext* C, AVFrame* F) {
    // Ends when the decoder wants more input or, after a flush, has nothing left.
    while (avcodec_receive_frame(C, F) == 0) {
        Collect(Out, Stream, F);
        av_frame_unref(F);
    }
}

}  // namespace

TDecodedVideo DecodeVideo(const std::string& Path) {
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* Raw = nullptr;
    if (avformat_open_input(&Raw, Path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("libavformat cannot open " + Path);
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> Format(
        Raw, [](AVFormatContext* F) { avformat_close_input(&F); });
    if (avformat_find_stream_info(Raw, nullptr) < 0)
        throw std::runtime_error("no stream information in " + Path);

    TDecodedVideo Out;
    std::vector<TDecoder> Decoders(Raw->nb_streams);
    for (unsigned S = 0; S < Raw->nb_streams; ++S) {
        const AVStream* Stream = Raw->streams[S];
        const AVCodecParameters* Par = Stream->codecpar;
        const double Duration = Seconds(Stream->duration, Stream->time_base);
        if (Par->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++Out.VideoStreams;
            Out.VideoCodec = avcodec_get_name(Par->codec_id);
            Out.PixelFormat = av_get_pix_fmt_name(AVPixelFormat(Par->format));
            Out.Width = Par->width;
            Out.Height = Par->height;
            Out.VideoSeconds = Duration;
        } else if (Par->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++Out.AudioStreams;
            Out.AudioCodec = avcodec_get_name(Par->codec_id);
            Out.SampleRate = Par->sample_rate;
            Out.Channels = Par->ch_layout.nb_channels;
            Out.AudioSeconds = Duration;
        } else {
            ++Out.OtherStreams;
            // Without a decoder, the read loop passes over this stream's packets.
            continue;
        }
        const AVCodec* Codec = avcodec_find_decoder(Par->codec_id);
        if (!Codec) throw std::runtime_error("no decoder for a stream of " + Path);
        AVCodecContext*& C = Decoders[S].Context;
        C = avcodec_alloc_context3(Codec);
        if (!C || avcodec_parameters_to_context(C, Par) < 0 || avcodec_open2(C, Codec, nullptr) < 0)
            throw std::runtime_error("cannot open a decoder for " + Path);
        C->pkt_timebase = Stream->time_base;
    }

    AVPacket* Packet = av_packet_alloc();
    AVFrame* Frame = av_frame_alloc();
    while (av_read_frame(Raw, Packet) >= 0) {
        const TDecoder& D = Decoders[size_t(Packet->stream_index)];
        if (D.Context && avcodec_send_packet(D.Context, Packet) == 0)
            Drain(Out, Raw->streams[Packet->stream_index], D.Context, Frame);
        av_packet_unref(Packet);
    }
    for (unsigned S = 0; S < Raw->nb_streams; ++S) {
        if (!Decoders[S].Context) continue;
        // A null packet starts the flush: decoders may hold frames back, for instance to reorder
        // them, and the last ones would be lost without it.
        avcodec_send_packet(Decoders[S].Context, nullptr);
        Drain(Out, Raw->streams[S], Decoders[S].Context, Frame);
    }
    av_frame_free(&Frame);
    av_packet_free(&Packet);
    return Out;
}
