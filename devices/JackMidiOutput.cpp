#include "devices/JackMidiOutput.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>

#include "devices/MidiDeviceError.h"

namespace {

// Messages go this far ahead of their time: more than a period plus how late a loaded machine
// wakes the sending thread. Play starts this much after the command.
constexpr std::chrono::milliseconds kLead{50};
// Far more than a lead's worth of the densest song.
constexpr size_t kQueueMessages = 8192;

int64_t MonotonicMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TJackMidiOutput::TJackMidiOutput(const std::string& ClientName, const std::string& Destination)
    : TMidiOutputPort(Destination) {
    const std::string Cannot = "Cannot open the MIDI port \"" + Destination + "\": ";
    jack_status_t Status{};
    FClient = jack_client_open(ClientName.c_str(), JackNoStartServer, &Status);
    if (!FClient) throw EMidiDeviceError(Cannot + "the JACK server does not answer");
    FQueue = jack_ringbuffer_create(kQueueMessages * sizeof(TMessage));
    FPort = jack_port_register(FClient, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(FClient, &TJackMidiOutput::Process, this);
    jack_on_shutdown(FClient, &TJackMidiOutput::Shutdown, this);
    if (!FQueue || !FPort || jack_activate(FClient) != 0) {
        Close();
        throw EMidiDeviceError(Cannot + "JACK refused a port");
    }
    const int Connected = jack_connect(FClient, jack_port_name(FPort), Destination.c_str());
    if (Connected != 0 && Connected != EEXIST) {
        Close();
        throw EMidiDeviceError("The MIDI port \"" + Destination + "\" is not there");
    }
}

TJackMidiOutput::~TJackMidiOutput() {
    Close();
}

void TJackMidiOutput::Close() {
    if (FClient) {
        if (!FServerGone) jack_deactivate(FClient);
        jack_client_close(FClient);
        FClient = nullptr;
    }
    if (FQueue) jack_ringbuffer_free(FQueue);
    FQueue = nullptr;
}

void TJackMidiOutput::Send(TClock::time_point Due, uint8_t Status, uint8_t Data1, uint8_t Data2) {
    const TMessage Message{
        std::chrono::duration_cast<std::chrono::microseconds>(Due.time_since_epoch()).count(),
        FGeneration.load(std::memory_order_relaxed),
        MessageSize(Status),
        {Status, Data1, Data2}};
    // Full only when JACK has stopped taking messages; then they are dropped, never waited on.
    if (jack_ringbuffer_write_space(FQueue) < sizeof Message) return;
    jack_ringbuffer_write(FQueue, reinterpret_cast<const char*>(&Message), sizeof Message);
}

void TJackMidiOutput::Flush() {
    FGeneration.fetch_add(1, std::memory_order_release);
}

TMidiOutputPort::TClock::duration TJackMidiOutput::Lead() const {
    return kLead;
}

bool TJackMidiOutput::Gone() const {
    // JACK drops the connection when the synthesizer's port goes.
    return FServerGone || !jack_port_connected_to(FPort, Destination().c_str());
}

void TJackMidiOutput::Shutdown(void* Self) {
    static_cast<TJackMidiOutput*>(Self)->FServerGone = true;
}

int TJackMidiOutput::Process(jack_nframes_t Frames, void* Arg) {
    auto* Self = static_cast<TJackMidiOutput*>(Arg);
    void* Buffer = jack_port_get_buffer(Self->FPort, Frames);
    jack_midi_clear_buffer(Buffer);
    // JACK's clock is not the monotonic one that messages are timed on: their difference now.
    const int64_t Skew = int64_t(jack_get_time()) - MonotonicMicroseconds();
    const jack_nframes_t First = jack_last_frame_time(Self->FClient);
    jack_nframes_t Last = 0;  // events in a period go in time order
    TMessage M;
    while (jack_ringbuffer_peek(Self->FQueue, reinterpret_cast<char*>(&M), sizeof M) == sizeof M) {
        if (M.Generation < Self->FGeneration.load(std::memory_order_acquire)) {
            jack_ringbuffer_read_advance(Self->FQueue, sizeof M);
            continue;
        }
        const jack_nframes_t Frame =
            jack_time_to_frames(Self->FClient, jack_time_t(std::max<int64_t>(M.DueUs + Skew, 0)));
        const int32_t Offset = int32_t(Frame - First);  // negative: late, at once
        if (Offset >= int32_t(Frames)) break;           // a later period's
        const jack_nframes_t At = std::max(Last, jack_nframes_t(std::max(Offset, 0)));
        if (jack_midi_event_write(Buffer, At, M.Bytes, M.Size) != 0) break;  // full: next period
        Last = At;
        jack_ringbuffer_read_advance(Self->FQueue, sizeof M);
    }
    return 0;
}
