/*
 * Switches songs between the built-in synthesizer and a player made for a chosen MIDI port, and
 * passes volume, live messages and SoundFont calls straight to the built-in one. The player refers
 * to its port and the switch points at the player, so things are taken down in the order switch,
 * player, port.
 */
#include "devices/OutputRouter.h"

#include <utility>

#include "devices/MidiOutputPlayer.h"
#include "devices/MidiOutputPort.h"
#include "devices/RuvoPorts.h"
#include "synth/MediaPlayer.h"

TOutputRouter::TOutputRouter(TMediaPlayer& BuiltIn) : FBuiltIn(BuiltIn), FSwitch(BuiltIn) {}

TOutputRouter::~TOutputRouter() {
    // The port's sequencer goes before the switch that points at it.
    FSwitch.Detach();
}

bool TOutputRouter::BuiltInPlays() const {
    return &FSwitch.Active() == static_cast<TSequencer*>(&FBuiltIn);
}

void TOutputRouter::UsePort(TMidiBackend Backend, const std::string& Destination) {
    // The new port and player are held locally until the switch has accepted them. If a step
    // throws, they are destroyed, player first, and the members keep the output in use.
    std::unique_ptr<TMidiOutputPort> NewPort =
        TMidiOutputPort::Open(Backend, kOutputClient, Destination);
    auto NewPlayer = std::make_unique<TMidiOutputPlayer>(*NewPort);
    FSwitch.Use(NewPlayer.get());
    // The previous port's sequencer goes only once it no longer plays.
    FPlayer = std::move(NewPlayer);
    // The old port goes after the old player, which still sends its silence through it when
    // destroyed.
    FPort = std::move(NewPort);
}

void TOutputRouter::UseBuiltIn() {
    FSwitch.Use(nullptr);
    FPlayer.reset();
    FPort.reset();
}

std::string TOutputRouter::Port() const {
    return FPort ? FPort->Destination() : std::string();
}

bool TOutputRouter::PortGone() const {
    return FPort && FPort->Gone();
}

double TOutputRouter::Volume() const {
    return FBuiltIn.Volume();
}

void TOutputRouter::SetVolume(double Db) {
    FBuiltIn.SetVolume(Db);
}

void TOutputRouter::PlayLive(uint8_t Status, uint8_t Data1, uint8_t Data2) {
    FBuiltIn.PlayLive(Status, Data1, Data2);
}

void TOutputRouter::ChangeSoundFont(const std::string& Path,
                                    std::function<void(const std::string&)> Loaded) {
    FBuiltIn.ChangeSoundFont(Path, std::move(Loaded));
}

void TOutputRouter::UseLoadedSoundFont() {
    FBuiltIn.UseLoadedSoundFont();
}
