/*
 * Opens a MIDI input in one of two ways and splits what arrives between sound and pictures. Both
 * factories build the object on the heap, register OnMessage with its address and only then open
 * the port. From then on the MIDI thread runs OnMessage, which calls the sink first, then queues
 * note-ons and wakes an armed consumer.
 */
#include "devices/MidiInput.h"

#include "devices/MidiDeviceError.h"

TMidiInput::TMidiInput(TSoundSink Sink, std::string Source)
    : FSink(std::move(Sink)), FSource(std::move(Source)) {}

TMidiInput::~TMidiInput() {
    // Closing joins the MIDI thread's work on this port before the members it uses go.
    if (FClient) FClient->closePort();
    FClient.reset();
}

std::unique_ptr<TMidiInput> TMidiInput::OpenOwnPort(TMidiBackend Backend,
                                                    const std::string& ClientName,
                                                    const std::string& PortName, TSoundSink Sink) {
    std::unique_ptr<TMidiInput> Input(new TMidiInput(std::move(Sink), {}));
    Input->FClient = MakeMidiIn(Backend, ClientName, Input->FErrors);
    Input->FClient->setCallback(&TMidiInput::OnMessage, Input.get());
    Input->FClient->openVirtualPort(PortName);
    // RtMidi's isPortOpen does not cover virtual ports, so failure is read from the recorded error
    // text. The throw destroys Input, which closes the client.
    if (!Input->FErrors.Last.empty())
        throw EMidiDeviceError("Cannot open the MIDI port \"" + PortName +
                               "\": " + Input->FErrors.Last);
    return Input;
}

std::unique_ptr<TMidiInput> TMidiInput::Connect(TMidiBackend Backend,
                                                const std::string& ClientName,
                                                const std::string& Source, TSoundSink Sink) {
    std::unique_ptr<TMidiInput> Input(new TMidiInput(std::move(Sink), Source));
    Input->FClient = MakeMidiIn(Backend, ClientName, Input->FErrors);
    Input->FClient->setCallback(&TMidiInput::OnMessage, Input.get());
    Input->FClient->openPort(FindPort(*Input->FClient, Source), "in");
    if (!Input->FClient->isPortOpen())
        throw EMidiDeviceError("Cannot open the MIDI port \"" + Source +
                               "\": " + Input->FErrors.Last);
    return Input;
}

void TMidiInput::OnMessage(double, std::vector<unsigned char>* Message, void* Data) {
    auto* Self = static_cast<TMidiInput*>(Data);
    if (!Message || Message->size() < 2) return;
    const uint8_t Status = (*Message)[0];
    // Channel messages only; system messages carry nothing to play or show.
    if (Status < 0x80 || Status >= 0xF0) return;
    const uint8_t Data1 = (*Message)[1] & 0x7F;
    // Program change and channel pressure carry one data byte; the sink gets 0 as their second.
    const uint8_t Data2 = Message->size() > 2 ? (*Message)[2] & 0x7F : 0;
    if (Self->FSink) Self->FSink(Status, Data1, Data2);
    // A note-on of velocity 0 means note-off: the sink has had it, the pictures do not need it.
    // The bytes 0x93, 60, 100 are queued as channel 3, pitch 60, velocity 100.
    if ((Status & 0xF0) != 0x90 || Data2 == 0) return;
    Self->FQueue.Push({uint8_t(Status & 0x0F), Data1, Data2});
    // The push comes first, so a consumer woken here finds the note. The exchange makes one Arm
    // give at most one Wake, however many notes follow.
    if (Self->FArmed.exchange(false) && Self->Wake) Self->Wake();
}
