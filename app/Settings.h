#pragma once

#include <QString>

// What Ruvo remembers between runs, in one small file of the user's config folder
// (~/.config/Ruvo/Ruvo.conf). Full screen is not remembered: every run starts in a window.

// The folder the open dialog starts in: that of the last song opened if it still exists,
// else the user's Music folder, else home.
QString OpenDialogFolder();
// Remembers the folder of a song about to be opened (also when the open then fails).
void RememberSongFolder(const QString& SongPath);

// The SoundFont the user chose, or an empty string for the default one.
QString RememberedSoundFont();
void RememberSoundFont(const QString& Path);

// The volume in dB around the playback gain; 0 when none was kept or it is not a number.
double RememberedVolume();
void RememberVolume(double Db);

// The MIDI ports chosen for live input and for playing songs; empty for Off and for the
// built-in synthesizer.
QString RememberedMidiInput();
void RememberMidiInput(const QString& Port);
QString RememberedMidiOutput();
void RememberMidiOutput(const QString& Port);

// How much later (positive) or earlier the pictures come than the sound, in ms; 0 when none
// was kept.
int RememberedPictureOffset();
void RememberPictureOffset(int Ms);
