/*
 * Checks which port names count as Ruvo's own and that a port list loses just those: a table of
 * names goes through IsRuvoPort one at a time, a mixed list through WithoutRuvoPorts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/RuvoPorts.h"

namespace {

struct TPortCase {
    const char* Port;
    bool Own;
};

class RuvoPort : public ::testing::TestWithParam<TPortCase> {};

TEST_P(RuvoPort, IsToldByItsClientName) {
    EXPECT_EQ(IsRuvoPort(GetParam().Port), GetParam().Own) << GetParam().Port;
}

// The part before the first colon decides. It has to match a client name whole, or with a hyphen
// and nothing but digits after it: "Ruvo-01" counts, "Ruvo-" and "Ruvo-1a" do not.
const TPortCase PortCases[] = {
    // JACK: client:port.
    {"Ruvo:Ruvo", true},
    {"Ruvo input:in", true},
    {"Ruvo output:out", true},
    {"Ruvo-01:Ruvo", true},  // JACK's name for a second client called Ruvo
    {"Ruvo output-12:out", true},
    // ALSA: client:port client-number:port-number.
    {"Ruvo:Ruvo 128:0", true},
    {"Ruvo output:out 130:0", true},
    // Other programs, also with names close to Ruvo's.
    {"Midi Through:Midi Through Port-0 14:0", false},
    {"ruvo-test-keys-4711:keys", false},
    {"Ruvolution:out", false},
    {"Ruvo-:x", false},
    {"Ruvo-1a:x", false},
    {"Ruvo inputs:in", false},
    {"a2j:Ruvo [130] (capture): Ruvo", false},
    {"Keyboard:Ruvo", false},
    {"Ruvo", false},  // no client part
    {"", false},
};

INSTANTIATE_TEST_SUITE_P(Names, RuvoPort, ::testing::ValuesIn(PortCases));

TEST(RuvoPorts, ListsKeepTheOtherPortsInOrder) {
    EXPECT_EQ(WithoutRuvoPorts({"Keys:out", "Ruvo:Ruvo", "Synth:in", "Ruvo output:out"}),
              (std::vector<std::string>{"Keys:out", "Synth:in"}));
}

}  // namespace
