#pragma once

// libjack prints to stderr whenever no server runs; Ruvo tells its user in its own words (the
// MIDI menus, the sound output's fallback). Called before any JACK client opens; once is enough.
void QuietJack();
