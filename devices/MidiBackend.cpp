/*
 * Picks the MIDI system in use, lists its ports and resolves a wanted name to one of them. Both
 * list functions share one template, which opens a client just long enough to read the names.
 * MatchPortName works on such a list alone and opens no device.
 */
#include "devices/MidiBackend.h"

#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "audio/JackQuiet.h"
#include "devices/MidiDeviceError.h"
#include "devices/RtMidiClient.h"
#include "devices/RuvoPorts.h"

namespace {

bool JackServerRuns() {
    QuietJack();
    jack_status_t Status{};
    // JackNoStartServer makes this a pure probe: without it, asking could start a server.
    jack_client_t* Client = jack_client_open("Ruvo probe", JackNoStartServer, &Status);
    if (!Client) return false;
    jack_client_close(Client);
    return true;
}

template <class TClient>
std::vector<std::string> ListPorts(TMidiBackend Backend) {
    std::vector<std::string> Names;
    if (Backend == TMidiBackend::None) return Names;
    try {
        TRtMidiErrors Errors;
        std::unique_ptr<TClient> Client;
        if constexpr (std::is_same_v<TClient, RtMidiIn>)
            Client = MakeMidiIn(Backend, "Ruvo ports", Errors);
        else
            Client = MakeMidiOut(Backend, "Ruvo ports", Errors);
        const unsigned Count = Client->getPortCount();
        for (unsigned I = 0; I < Count; ++I) Names.push_back(Client->getPortName(I));
        Names = WithoutRuvoPorts(std::move(Names));
    } catch (const EMidiDeviceError&) {
        // The system went away since it was found: no ports.
    }
    return Names;
}

std::string Lower(std::string S) {
    // Taking unsigned char matters: tolower is undefined for negative values, which bytes of UTF-8
    // names can be as plain char.
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return std::tolower(C); });
    return S;
}

}  // namespace

TMidiBackend FindMidiBackend() {
    QuietJack();
    // ALSA wins when both systems are present, and JACK is then not probed.
    if (access("/dev/snd/seq", R_OK | W_OK) == 0) return TMidiBackend::Alsa;
    if (JackServerRuns()) return TMidiBackend::Jack;
    return TMidiBackend::None;
}

std::string MidiUnavailableText() {
    return "MIDI unavailable: no ALSA sequencer and no JACK server";
}

std::vector<std::string> ListMidiSources(TMidiBackend Backend) {
    return ListPorts<RtMidiIn>(Backend);
}

std::vector<std::string> ListMidiDestinations(TMidiBackend Backend) {
    return ListPorts<RtMidiOut>(Backend);
}

std::string MatchPortName(const std::vector<std::string>& Names, const std::string& Wanted) {
    if (Wanted.empty()) return {};
    // An exact name goes first, so "Port 1" is found even beside "Port 10", which also contains
    // it.
    if (std::find(Names.begin(), Names.end(), Wanted) != Names.end()) return Wanted;
    std::string Found;
    for (const std::string& Name : Names) {
        if (Lower(Name).find(Lower(Wanted)) == std::string::npos) continue;
        // A second partial match makes the name ambiguous, so nothing is chosen: "synth" fits both
        // "Synth A" and "Synth B".
        if (!Found.empty()) return {};
        Found = Name;
    }
    return Found;
}
