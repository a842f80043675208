#pragma once

#include <string>
#include <vector>

// The MIDI system of the machine that Ruvo's ports live on.
enum class TMidiBackend {
    None,  // neither an ALSA sequencer nor a running JACK server: live MIDI is unavailable
    Alsa,
    Jack,
};

// The ALSA sequencer when the machine has one (/dev/snd/seq); otherwise a JACK server that is
// already running (containers have no sequencer). Never starts a server.
TMidiBackend FindMidiBackend();

// Why live MIDI is unavailable, for the menu.
std::string MidiUnavailableText();

// Names of the ports MIDI can come from (other programs' and devices' outputs), and of the
// ports it can be sent to, without Ruvo's own (RuvoPorts.h). Empty for TMidiBackend::None or
// when the system went away.
std::vector<std::string> ListMidiSources(TMidiBackend Backend);
std::vector<std::string> ListMidiDestinations(TMidiBackend Backend);

// Among Names: the one equal to Wanted, else the only one containing it (any letter case);
// empty when there is none or more than one.
std::string MatchPortName(const std::vector<std::string>& Names, const std::string& Wanted);
