#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "control/SequencerSwitch.h"
#include "devices/MidiBackend.h"

class TMediaPlayer;
class TMidiOutputPlayer;
class TMidiOutputPort;

// Where songs and sound go: the built-in synthesizer, or a MIDI port of the machine (an
// external synthesizer) with the sequencer that plays to it. Owns the port, its sequencer and
// the switch between them; playback control and the frame clock drive Sequencer(). Volume,
// live input and the SoundFont belong to the built-in synthesizer whichever plays the songs:
// an external one has its own. All on the GUI thread, except PlayLive.
class TOutputRouter {
public:
    explicit TOutputRouter(TMediaPlayer& BuiltIn);
    ~TOutputRouter();
    TOutputRouter(const TOutputRouter&) = delete;
    TOutputRouter& operator=(const TOutputRouter&) = delete;

    TSequencer& Sequencer() { return FSwitch; }
    bool BuiltInPlays() const;

    // Songs to Destination of Backend, the open song carried over stopped where it stood.
    // Throws EMidiDeviceError or EMCIDeviceError; the output in use then stays.
    void UsePort(TMidiBackend Backend, const std::string& Destination);
    // Songs to the built-in synthesizer, the open song carried over as above.
    void UseBuiltIn();
    // The chosen port, empty for the built-in synthesizer.
    std::string Port() const;
    // The chosen port went away (unplugged, its program ended) or the MIDI system did.
    bool PortGone() const;

    // The built-in synthesizer's volume in dB around the playback gain.
    double Volume() const;
    void SetVolume(double Db);
    // A live channel message; from the MIDI thread.
    void PlayLive(uint8_t Status, uint8_t Data1, uint8_t Data2);
    // As TMediaPlayer's.
    void ChangeSoundFont(const std::string& Path, std::function<void(const std::string&)> Loaded);
    void UseLoadedSoundFont();

private:
    TMediaPlayer& FBuiltIn;
    TSequencerSwitch FSwitch;
    std::unique_ptr<TMidiOutputPort> FPort;
    std::unique_ptr<TMidiOutputPlayer> FPlayer;
};
