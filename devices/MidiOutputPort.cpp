#include "devices/MidiOutputPort.h"

#include <algorithm>
#include <vector>

#include "devices/JackMidiOutput.h"
#include "devices/MidiDeviceError.h"
#include "devices/RtMidiClient.h"

namespace {

// Through RtMidi, which sends at once: messages are handed over at their time.
class TRtMidiOutputPort : public TMidiOutputPort {
public:
    TRtMidiOutputPort(TMidiBackend Backend, const std::string& ClientName,
                      const std::string& Destination)
        : TMidiOutputPort(Destination), FBackend(Backend) {
        FClient = MakeMidiOut(Backend, ClientName, FErrors);
        FClient->openPort(FindPort(*FClient, Destination), "out");
        if (!FClient->isPortOpen())
            throw EMidiDeviceError("Cannot open the MIDI port \"" + Destination +
                                   "\": " + FErrors.Last);
    }

    void Send(TClock::time_point, uint8_t Status, uint8_t Data1, uint8_t Data2) override {
        unsigned char Message[3] = {Status, Data1, Data2};
        FClient->sendMessage(Message, MessageSize(Status));
    }
    void Flush() override {}
    TClock::duration Lead() const override { return {}; }
    bool Gone() const override {
        // Listed by a client of its own: this one's is in use on the player's thread.
        const std::vector<std::string> Ports = ListMidiDestinations(FBackend);
        return std::find(Ports.begin(), Ports.end(), Destination()) == Ports.end();
    }

private:
    const TMidiBackend FBackend;
    TRtMidiErrors FErrors;
    std::unique_ptr<RtMidiOut> FClient;
};

}  // namespace

std::unique_ptr<TMidiOutputPort> TMidiOutputPort::Open(TMidiBackend Backend,
                                                       const std::string& ClientName,
                                                       const std::string& Destination) {
    // RtMidi's JACK output puts every message at the start of the next period, as late as a
    // period and as late as its sending thread wakes; JACK's own interface places each at
    // its time.
    if (Backend == TMidiBackend::Jack)
        return std::make_unique<TJackMidiOutput>(ClientName, Destination);
    return std::make_unique<TRtMidiOutputPort>(Backend, ClientName, Destination);
}
