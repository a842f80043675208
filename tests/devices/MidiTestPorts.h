#pragma once

// Programs on the machine's MIDI system that the device tests play into Ruvo and receive from.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "devices/MidiBackend.h"
#include "devices/RtMidiClient.h"

// Plays into a port: connected to Destination, or offering a port of its own.
class TTestPort {
public:
    TTestPort(TMidiBackend Backend, const std::string& Client) {
        Out = MakeMidiOut(Backend, Client, Errors);
    }
    void ConnectTo(const std::string& Destination) { Out->openPort(FindPort(*Out, Destination)); }
    void Offer(const std::string& Port) { Out->openVirtualPort(Port); }
    void Send(uint8_t Status, uint8_t Data1, uint8_t Data2) {
        std::vector<unsigned char> Message{Status, Data1, Data2};
        Out->sendMessage(&Message);
    }

    TRtMidiErrors Errors;
    std::unique_ptr<RtMidiOut> Out;
};

// Every port of the machine that MIDI can be sent to (Destinations) or come from, Ruvo's own
// included, as the backend names them.
inline std::vector<std::string> AllPorts(TMidiBackend Backend, bool Destinations) {
    TRtMidiErrors Errors;
    auto Names = [](RtMidi& Client) {
        std::vector<std::string> Names;
        for (unsigned I = 0; I < Client.getPortCount(); ++I) Names.push_back(Client.getPortName(I));
        return Names;
    };
    if (Destinations) return Names(*MakeMidiOut(Backend, "ruvo-test-ports", Errors));
    return Names(*MakeMidiIn(Backend, "ruvo-test-ports", Errors));
}

struct TArrival {
    std::chrono::steady_clock::time_point At;
    std::vector<unsigned char> Bytes;
};

// An external synthesizer: the port "synth" of Client keeps every message with its arrival.
class TRecordingSynth {
public:
    TRecordingSynth(TMidiBackend Backend, const std::string& Client) {
        In = MakeMidiIn(Backend, Client, Errors);
        In->setCallback(&TRecordingSynth::OnMessage, this);
        In->openVirtualPort("synth");
    }
    // What arrived since the last call.
    std::vector<TArrival> Take() {
        std::lock_guard<std::mutex> Lock(Mutex);
        return std::exchange(Got, {});
    }

private:
    static void OnMessage(double, std::vector<unsigned char>* Message, void* Self) {
        auto* S = static_cast<TRecordingSynth*>(Self);
        std::lock_guard<std::mutex> Lock(S->Mutex);
        S->Got.push_back({std::chrono::steady_clock::now(), *Message});
    }
    TRtMidiErrors Errors;
    std::mutex Mutex;
    std::vector<TArrival> Got;
    std::unique_ptr<RtMidiIn> In;
};
