#include "audio/JackOutput.h"

#include "audio/JackQuiet.h"

#include <jack/jack.h>

#include <cstring>

std::unique_ptr<TJackOutput> TJackOutput::Open(int32_t SampleRate, TRenderFunc Render, void* Data,
                                               std::atomic<int32_t>& Latency) {
    // Never starts a server of its own: without one running, the next output is tried.
    QuietJack();
    jack_status_t Status{};
    jack_client_t* Client = jack_client_open("Ruvo", JackNoStartServer, &Status);
    if (!Client) return nullptr;
    // The synthesizer and the song's clock run at one rate; the server's must be it.
    if (jack_get_sample_rate(Client) != jack_nframes_t(SampleRate)) {
        jack_client_close(Client);
        return nullptr;
    }
    std::unique_ptr<TJackOutput> Output(new TJackOutput(Client, Render, Data, Latency));
    const char* Names[2] = {"out_left", "out_right"};
    for (int I = 0; I < 2; ++I) {
        Output->FPorts[I] = jack_port_register(Client, Names[I], JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsOutput, 0);
        if (!Output->FPorts[I]) return nullptr;
    }
    jack_set_process_callback(Client, &TJackOutput::Process, Output.get());
    jack_set_latency_callback(
        Client, [](jack_latency_callback_mode_t Mode, void* Self) { LatencyChanged(Mode, Self); },
        Output.get());
    if (jack_activate(Client) != 0) return nullptr;
    // To the sound card's ports, as a desktop's player does; a server without any (a dummy
    // driver's has them too) leaves us for the user to connect.
    if (const char** Playback = jack_get_ports(Client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput)) {
        for (int I = 0; I < 2 && Playback[0]; ++I) {
            const char* To = Playback[I == 1 && Playback[1] ? 1 : 0];
            jack_connect(Client, jack_port_name(Output->FPorts[I]), To);
        }
        jack_free(Playback);
    }
    Output->ReadPortLatency();
    return Output;
}

TJackOutput::TJackOutput(jack_client_t* Client, TRenderFunc Render, void* Data,
                         std::atomic<int32_t>& Latency)
    : FClient(Client), FRender(Render), FData(Data), FLatency(Latency) {}

TJackOutput::~TJackOutput() {
    jack_deactivate(FClient);
    jack_client_close(FClient);
}

int TJackOutput::Process(uint32_t Frames, void* Data) {
    auto* Self = static_cast<TJackOutput*>(Data);
    float* Out[2];
    for (int I = 0; I < 2; ++I) {
        Out[I] = static_cast<float*>(jack_port_get_buffer(Self->FPorts[I], Frames));
        std::memset(Out[I], 0, Frames * sizeof(float));
    }
    Self->FRender(Self->FData, int(Frames), 0, nullptr, 2, Out);
    // This period is heard once the server has played it through the ports after ours.
    Self->FLatency = Self->FPortLatency + int32_t(Frames);
    return 0;
}

void TJackOutput::LatencyChanged(int Mode, void* Self) {
    if (Mode == JackPlaybackLatency) static_cast<TJackOutput*>(Self)->ReadPortLatency();
}

void TJackOutput::ReadPortLatency() {
    jack_latency_range_t Range{};
    jack_port_get_latency_range(FPorts[0], JackPlaybackLatency, &Range);
    FPortLatency = int32_t(Range.max);
}
