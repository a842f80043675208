#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "live/LiveNoteQueue.h"
#include "devices/MidiBackend.h"
#include "devices/RtMidiClient.h"

// One open MIDI input: Ruvo's own port that any program can connect to, or a connection from
// a port of the machine. Runs on the backend's MIDI thread: every channel message goes to the
// sound sink at once (the least latency), and every note-on is queued for the pictures.
class TMidiInput {
public:
    // Called on the MIDI thread; must not block.
    using TSoundSink = std::function<void(uint8_t Status, uint8_t Data1, uint8_t Data2)>;

    // Opens the port PortName of the client ClientName, for others to connect to.
    // Throws EMidiDeviceError.
    static std::unique_ptr<TMidiInput> OpenOwnPort(TMidiBackend Backend,
                                                   const std::string& ClientName,
                                                   const std::string& PortName, TSoundSink Sink);
    // Connects the client ClientName to the machine's port Source. Throws EMidiDeviceError.
    static std::unique_ptr<TMidiInput> Connect(TMidiBackend Backend, const std::string& ClientName,
                                               const std::string& Source, TSoundSink Sink);
    ~TMidiInput();
    TMidiInput(const TMidiInput&) = delete;
    TMidiInput& operator=(const TMidiInput&) = delete;

    // The port connected to; empty for Ruvo's own port.
    const std::string& Source() const { return FSource; }
    TLiveNoteQueue& Queue() { return FQueue; }

    // After Arm, the next note-on calls Wake once, on the MIDI thread: it tells a consumer that
    // sleeps that notes are coming. Set Wake before arming.
    std::function<void()> Wake;
    void Arm() { FArmed = true; }

private:
    TMidiInput(TSoundSink Sink, std::string Source);
    static void OnMessage(double Stamp, std::vector<unsigned char>* Message, void* Self);

    TRtMidiErrors FErrors;
    const TSoundSink FSink;
    const std::string FSource;
    TLiveNoteQueue FQueue;
    std::atomic<bool> FArmed{false};
    std::unique_ptr<RtMidiIn> FClient;  // last: closed first, so no callback outlives the rest
};
