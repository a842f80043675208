#pragma once

// An external synthesizer on the JACK server, for the output test and benchmark: its port
// "synth" keeps every message with the time JACK delivers it at.

#include <jack/jack.h>
#include <jack/midiport.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct TTimedArrival {
    // The time of the message's frame in the period: when a JACK synthesizer plays it.
    std::chrono::steady_clock::time_point At;
    // When the period reached this port's process callback (at least a period later).
    std::chrono::steady_clock::time_point Seen;
    std::vector<unsigned char> Bytes;
};

class TJackRecordingSynth {
public:
    explicit TJackRecordingSynth(const std::string& Client) {
        FClient = jack_client_open(Client.c_str(), JackNoStartServer, nullptr);
        if (!FClient) throw std::runtime_error("no JACK server");
        FPort = jack_port_register(FClient, "synth", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(FClient, &TJackRecordingSynth::Process, this);
        FPeriods.reserve(1 << 16);
        if (!FPort || jack_activate(FClient) != 0) {
            jack_client_close(FClient);
            throw std::runtime_error("JACK refused the synthesizer's port");
        }
    }
    ~TJackRecordingSynth() {
        jack_deactivate(FClient);
        jack_client_close(FClient);
    }
    TJackRecordingSynth(const TJackRecordingSynth&) = delete;
    TJackRecordingSynth& operator=(const TJackRecordingSynth&) = delete;

    std::string PortName() const { return jack_port_name(FPort); }
    // JACK runs its periods with realtime scheduling: its clock keeps time however loaded
    // the machine is. Without, a busy machine wakes the server late and its clock slips.
    bool Realtime() const { return FRealtime; }
    // What arrived since the last call.
    std::vector<TTimedArrival> Take() {
        std::lock_guard<std::mutex> Lock(FMutex);
        return std::exchange(FGot, {});
    }
    // The stretches of time in which JACK ran no period for longer than Gap: the machine gave
    // the server no time (an overloaded or paused virtual machine); since the last call.
    std::vector<
        std::pair<std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point>>
    Stalls(std::chrono::steady_clock::duration Gap) {
        std::lock_guard<std::mutex> Lock(FMutex);
        std::vector<
            std::pair<std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point>>
            Found;
        for (size_t I = 1; I < FPeriods.size(); ++I)
            if (FPeriods[I] - FPeriods[I - 1] > Gap)
                Found.push_back({FPeriods[I - 1], FPeriods[I]});
        if (!FPeriods.empty()) FPeriods.erase(FPeriods.begin(), FPeriods.end() - 1);
        return Found;
    }

private:
    static int Process(jack_nframes_t Frames, void* Arg) {
        using namespace std::chrono;
        auto* Self = static_cast<TJackRecordingSynth*>(Arg);
        const steady_clock::time_point Now = steady_clock::now();
        // JACK's clock is not the monotonic one: their difference now.
        const auto Skew = microseconds(int64_t(jack_get_time())) -
                          time_point_cast<microseconds>(Now).time_since_epoch();
        int Policy = SCHED_OTHER;
        sched_param Priority{};
        pthread_getschedparam(pthread_self(), &Policy, &Priority);
        Self->FRealtime = Policy == SCHED_FIFO || Policy == SCHED_RR;
        void* Buffer = jack_port_get_buffer(Self->FPort, Frames);
        const jack_nframes_t First = jack_last_frame_time(Self->FClient);
        const uint32_t Count = jack_midi_get_event_count(Buffer);
        std::lock_guard<std::mutex> Lock(Self->FMutex);
        Self->FPeriods.push_back(Now);
        for (uint32_t I = 0; I < Count; ++I) {
            jack_midi_event_t Event;
            if (jack_midi_event_get(&Event, Buffer, I) != 0) continue;
            const microseconds FrameTime(
                int64_t(jack_frames_to_time(Self->FClient, First + Event.time)));
            Self->FGot.push_back({steady_clock::time_point(FrameTime - Skew),
                                  Now,
                                  {Event.buffer, Event.buffer + Event.size}});
        }
        return 0;
    }

    jack_client_t* FClient = nullptr;
    jack_port_t* FPort = nullptr;
    std::atomic<bool> FRealtime{false};
    std::mutex FMutex;
    std::vector<TTimedArrival> FGot;
    std::vector<std::chrono::steady_clock::time_point> FPeriods;  // when each began here
};
