#pragma once

// An external synthesizer on the JACK server, for the output test and benchmark: its port
// "synth" keeps every message with the time JACK delivers it at.

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct TTimedArrival {
    // The time of the message's frame in the period: when a JACK synthesizer plays it.
    std::chrono::steady_clock::time_point At;
    // When the period reached this port's process callback.
    std::chrono::steady_clock::time_point Seen;
    std::vector<unsigned char> Bytes;
};

class TJackRecordingSynth {
public:
    using TClock = std::chrono::steady_clock;

    explicit TJackRecordingSynth(const std::string& Client) {
        FQueue = jack_ringbuffer_create(sizeof(TRecord) << 16);
        FClient = jack_client_open(Client.c_str(), JackNoStartServer, nullptr);
        if (!FClient) {
            jack_ringbuffer_free(FQueue);
            throw std::runtime_error("no JACK server");
        }
        FPort = jack_port_register(FClient, "synth", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(FClient, &TJackRecordingSynth::Process, this);
        if (!FPort || jack_activate(FClient) != 0) {
            jack_client_close(FClient);
            jack_ringbuffer_free(FQueue);
            throw std::runtime_error("JACK refused the synthesizer's port");
        }
    }
    ~TJackRecordingSynth() {
        jack_deactivate(FClient);
        jack_client_close(FClient);
        jack_ringbuffer_free(FQueue);
    }
    TJackRecordingSynth(const TJackRecordingSynth&) = delete;
    TJackRecordingSynth& operator=(const TJackRecordingSynth&) = delete;

    std::string PortName() const { return jack_port_name(FPort); }
    // JACK runs its periods with realtime scheduling: its clock keeps time however loaded
    // the machine is. Without, a busy machine wakes the server late and its clock slips.
    bool Realtime() const { return FRealtime; }
    // What arrived since the last call.
    std::vector<TTimedArrival> Take() {
        Drain();
        return std::exchange(FGot, {});
    }
    // JACK has run Count periods here that begin, on its clock, after When: everything sent
    // for When or before has arrived.
    bool RanPeriodsSince(TClock::time_point When, size_t Count) {
        Drain();
        return size_t(std::count_if(FPeriods.begin(), FPeriods.end(),
                                    [&](const auto& P) { return P.first > When; })) >= Count;
    }
    // The stretches of time in which JACK ran no period for longer than Gap (the machine gave
    // the server no time) since the last call.
    std::vector<std::pair<TClock::time_point, TClock::time_point>> Stalls(TClock::duration Gap) {
        Drain();
        std::vector<std::pair<TClock::time_point, TClock::time_point>> Found;
        for (size_t I = 1; I < FPeriods.size(); ++I)
            if (FPeriods[I].second - FPeriods[I - 1].second > Gap)
                Found.push_back({FPeriods[I - 1].second, FPeriods[I].second});
        if (!FPeriods.empty()) FPeriods.erase(FPeriods.begin(), FPeriods.end() - 1);
        return Found;
    }

private:
    // From the process callback, which must never wait on the test's thread (it would hold
    // up the whole server): a period's start (Size 0) or a message.
    struct TRecord {
        TClock::time_point At, Seen;
        uint8_t Size;
        uint8_t Bytes[3];
    };

    void Drain() {
        TRecord R;
        while (jack_ringbuffer_read(FQueue, reinterpret_cast<char*>(&R), sizeof R) == sizeof R)
            if (R.Size == 0)
                FPeriods.push_back({R.At, R.Seen});
            else
                FGot.push_back({R.At, R.Seen, {R.Bytes, R.Bytes + R.Size}});
    }

    static void Put(jack_ringbuffer_t* Queue, const TRecord& R) {
        if (jack_ringbuffer_write_space(Queue) >= sizeof R)
            jack_ringbuffer_write(Queue, reinterpret_cast<const char*>(&R), sizeof R);
    }

    static int Process(jack_nframes_t Frames, void* Arg) {
        using namespace std::chrono;
        auto* Self = static_cast<TJackRecordingSynth*>(Arg);
        const TClock::time_point Now = TClock::now();
        // JACK's clock is not the monotonic one: their difference now.
        const auto Skew = microseconds(int64_t(jack_get_time())) -
                          time_point_cast<microseconds>(Now).time_since_epoch();
        int Policy = SCHED_OTHER;
        sched_param Priority{};
        pthread_getschedparam(pthread_self(), &Policy, &Priority);
        Self->FRealtime = Policy == SCHED_FIFO || Policy == SCHED_RR;
        void* Buffer = jack_port_get_buffer(Self->FPort, Frames);
        const jack_nframes_t First = jack_last_frame_time(Self->FClient);
        const microseconds Start(int64_t(jack_frames_to_time(Self->FClient, First)));
        Put(Self->FQueue, {TClock::time_point(Start - Skew), Now, 0, {}});
        const uint32_t Count = jack_midi_get_event_count(Buffer);
        for (uint32_t I = 0; I < Count; ++I) {
            jack_midi_event_t Event;
            if (jack_midi_event_get(&Event, Buffer, I) != 0 || Event.size == 0) continue;
            const microseconds FrameTime(
                int64_t(jack_frames_to_time(Self->FClient, First + Event.time)));
            TRecord R{TClock::time_point(FrameTime - Skew),
                      Now,
                      uint8_t(std::min<size_t>(Event.size, 3)),
                      {}};
            std::copy(Event.buffer, Event.buffer + R.Size, R.Bytes);
            Put(Self->FQueue, R);
        }
        return 0;
    }

    jack_client_t* FClient = nullptr;
    jack_port_t* FPort = nullptr;
    jack_ringbuffer_t* FQueue = nullptr;
    std::atomic<bool> FRealtime{false};
    std::vector<TTimedArrival> FGot;
    // When each begins on JACK's clock, and when it began here.
    std::vector<std::pair<TClock::time_point, TClock::time_point>> FPeriods;
};
