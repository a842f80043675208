#pragma once

#include <string>
#include <vector>

// The clients Ruvo has on the machine's MIDI system. They are left out of the port lists, so
// that Ruvo is never connected to itself.
inline constexpr const char* kOwnPortClient = "Ruvo";  // Ruvo's own input, open to any program
inline constexpr const char* kOwnPortName = "Ruvo";
inline constexpr const char* kInputClient = "Ruvo input";    // connects to a chosen input port
inline constexpr const char* kOutputClient = "Ruvo output";  // sends songs to a chosen port

// Whether Port, named as the backend lists it ("client:port" on JACK, "client:port 128:0" on
// ALSA), belongs to a client of Ruvo. JACK names a second client of a name taken "Ruvo-01":
// another Ruvo window's ports are left out too.
bool IsRuvoPort(const std::string& Port);

// Ports without Ruvo's own.
std::vector<std::string> WithoutRuvoPorts(std::vector<std::string> Ports);
