#include "devices/MidiOutputPort.h"

#include <vector>

#include "devices/MidiDeviceError.h"

TMidiOutputPort::TMidiOutputPort(TMidiBackend Backend, const std::string& ClientName,
                                 const std::string& Destination)
    : FDestination(Destination) {
    FClient = MakeMidiOut(Backend, ClientName, FErrors);
    FClient->openPort(FindPort(*FClient, Destination), "out");
    if (!FClient->isPortOpen())
        throw EMidiDeviceError("Cannot open the MIDI port \"" + Destination +
                               "\": " + FErrors.Last);
}

void TMidiOutputPort::Send(uint8_t Status, uint8_t Data1, uint8_t Data2) {
    const bool OneDataByte = (Status & 0xF0) == 0xC0 || (Status & 0xF0) == 0xD0;
    unsigned char Message[3] = {Status, Data1, Data2};
    FClient->sendMessage(Message, OneDataByte ? 2 : 3);
}
