/*
 * Recognises Ruvo's own ports by the client name before the first colon and filters them out of
 * port lists.
 */
#include "devices/RuvoPorts.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Name, or Name followed by JACK's "-NN" for a client whose name was taken.
bool IsClientOrRenamed(std::string_view Client, std::string_view Name) {
    if (Client.substr(0, Name.size()) != Name) return false;
    const std::string_view Rest = Client.substr(Name.size());
    if (Rest.empty()) return true;
    // For the name "Ruvo", "Ruvo-01" leaves "-01" and matches; "Ruvo-" has no digits and "Ruvo2"
    // no hyphen, so both count as other programs.
    return Rest.size() > 1 && Rest[0] == '-' &&
           std::all_of(Rest.begin() + 1, Rest.end(),
                       [](unsigned char C) { return std::isdigit(C) != 0; });
}

}  // namespace

bool IsRuvoPort(const std::string& Port) {
    const size_t Colon = Port.find(':');
    if (Colon == std::string::npos) return false;
    const std::string_view Client = std::string_view(Port).substr(0, Colon);
    for (const char* Own : {kOwnPortClient, kInputClient, kOutputClient})
        if (IsClientOrRenamed(Client, Own)) return true;
    return false;
}

std::vector<std::string> WithoutRuvoPorts(std::vector<std::string> Ports) {
    std::erase_if(Ports, IsRuvoPort);
    return Ports;
}
