#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "devices/MidiOutputPort.h"

// An output port of Ruvo's own on the JACK server, connected to the synthesizer's port.
// Messages are sent ahead of their time and placed in the period at the frame of their time,
// so that how late this process's threads wake does not move them.
class TJackMidiOutput : public TMidiOutputPort {
public:
    // Throws EMidiDeviceError.
    TJackMidiOutput(const std::string& ClientName, const std::string& Destination);
    ~TJackMidiOutput() override;
    TJackMidiOutput(const TJackMidiOutput&) = delete;
    TJackMidiOutput& operator=(const TJackMidiOutput&) = delete;

    // From one thread at a time.
    void Send(TClock::time_point Due, uint8_t Status, uint8_t Data1, uint8_t Data2) override;
    void Flush() override;
    TClock::duration Lead() const override;
    bool Gone() const override;

private:
    struct TMessage {
        int64_t DueUs;  // on the monotonic clock
        uint64_t Generation;
        uint8_t Size;
        uint8_t Bytes[3];
    };
    static int Process(jack_nframes_t Frames, void* Self);
    static void Shutdown(void* Self);
    void Close();

    jack_client_t* FClient = nullptr;
    jack_port_t* FPort = nullptr;
    jack_ringbuffer_t* FQueue = nullptr;   // from Send to Process
    std::atomic<uint64_t> FGeneration{0};  // messages of an older one are dropped
    std::atomic<bool> FServerGone{false};
};
