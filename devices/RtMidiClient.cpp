/*
 * Makes RtMidi clients for a backend and finds ports by exact name. MakeMidiIn and MakeMidiOut
 * share one template, which refuses the None backend and hooks the caller's TRtMidiErrors into the
 * new client. From then on RtMidi's errors leave their text there instead of being thrown, so
 * callers have to check the outcome themselves.
 */
#include "devices/RtMidiClient.h"

#include "devices/MidiDeviceError.h"

// Self is the object given to setErrorCallback. RtMidi keeps the bare pointer, so it must outlive
// the client; a later error overwrites the earlier text.
void TRtMidiErrors::Collect(RtMidiError::Type, const std::string& Text, void* Self) {
    static_cast<TRtMidiErrors*>(Self)->Last = Text;
}

RtMidi::Api ApiOf(TMidiBackend Backend) {
    switch (Backend) {
        case TMidiBackend::Alsa:
            return RtMidi::LINUX_ALSA;
        case TMidiBackend::Jack:
            return RtMidi::UNIX_JACK;
        default:
            return RtMidi::RTMIDI_DUMMY;
    }
}

namespace {

template <class TClient>
std::unique_ptr<TClient> MakeClient(TMidiBackend Backend, const std::string& ClientName,
                                    TRtMidiErrors& Errors) {
    if (Backend == TMidiBackend::None) throw EMidiDeviceError(MidiUnavailableText());
    try {
        auto Client = std::make_unique<TClient>(ApiOf(Backend), ClientName);
        // The constructor above runs before the callback is set, so its failures still arrive as
        // RtMidiError.
        Client->setErrorCallback(&TRtMidiErrors::Collect, &Errors);
        return Client;
    } catch (const RtMidiError& E) {
        throw EMidiDeviceError("MIDI is not available: " + E.getMessage());
    }
}

}  // namespace

std::unique_ptr<RtMidiIn> MakeMidiIn(TMidiBackend Backend, const std::string& ClientName,
                                     TRtMidiErrors& Errors) {
    return MakeClient<RtMidiIn>(Backend, ClientName, Errors);
}

std::unique_ptr<RtMidiOut> MakeMidiOut(TMidiBackend Backend, const std::string& ClientName,
                                       TRtMidiErrors& Errors) {
    return MakeClient<RtMidiOut>(Backend, ClientName, Errors);
}

unsigned FindPort(RtMidi& Client, const std::string& Name) {
    const unsigned Count = Client.getPortCount();
    for (unsigned I = 0; I < Count; ++I)
        if (Client.getPortName(I) == Name) return I;
    throw EMidiDeviceError("The MIDI port \"" + Name + "\" is not there");
}
