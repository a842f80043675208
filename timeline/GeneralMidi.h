#pragma once

#include <string_view>

// The General MIDI name of Program (0-127), as the General MIDI sound set lists it.
std::string_view GeneralMidiProgramName(int Program);
