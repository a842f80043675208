#pragma once

#include <rtmidi/RtMidi.h>

#include <memory>
#include <string>

#include "devices/MidiBackend.h"

// RtMidi reports through a callback, or else prints warnings and throws errors. Ruvo's
// clients collect the message here instead and turn failures into EMidiDeviceError.
struct TRtMidiErrors {
    std::string Last;
    static void Collect(RtMidiError::Type Type, const std::string& Text, void* Self);
};

RtMidi::Api ApiOf(TMidiBackend Backend);

// A client of the backend with errors collected; throws EMidiDeviceError when it cannot be made.
std::unique_ptr<RtMidiIn> MakeMidiIn(TMidiBackend Backend, const std::string& ClientName,
                                     TRtMidiErrors& Errors);
std::unique_ptr<RtMidiOut> MakeMidiOut(TMidiBackend Backend, const std::string& ClientName,
                                       TRtMidiErrors& Errors);

// The index of the port called Name among Client's ports; throws EMidiDeviceError if absent.
unsigned FindPort(RtMidi& Client, const std::string& Name);
