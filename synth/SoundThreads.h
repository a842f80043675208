#pragma once

// Who runs what in the built-in sequencer, who owns what, and the order of its locks. Nothing
// to include for code: read it before taking a lock in synth/.
//
// Threads
// - GUI thread: every public method of TMediaPlayer. The only writer of the song (schedule,
//   position, volume) and of the silent clock's start; swaps the synthesizer (Replace).
// - Engine start-up (TSynthEngine::Run): creates the first synthesizer, loads the SoundFont,
//   pins the reset presets, opens the output; done before Open returns.
// - Song pinner (TMediaPlayer::FPinner): loads the open song's presets; Play and seeks join it.
// - Live pinner (TSynthEngine::LivePinLoop): loads the presets live program changes select;
//   started by the first one that waits, so players without live input never start it.
// - SoundFont chooser (TChosenSoundFont): loads a chosen font into a synthesizer of its own.
// - MIDI input (RtMidi's thread): PlayLive.
// - Sound device (TPulseOutput's thread, JACK's process thread for TJackOutput, or FluidSynth's
//   ALSA driver thread): renders the song.
//   Never waits: it try-locks the song and leaves its block silent when a command holds it; it
//   allocates nothing and reads no file. It still enters FluidSynth's own lock in each call,
//   which the pinners hold while a preset's samples load (a few milliseconds, lock_wait_bench).
// - Silent clock (TSynthEngine::SilentClockLoop): renders under the song's lock and may wait
//   for it: nobody hears it.
//
// Locks, always taken in this order:
//   1. TSynthEngine::FLivePinLock: the live pinner from a pin to the send of its message, and
//      Replace: the synthesizer stays the same meanwhile.
//   2. TMediaPlayer::FLock (the song's lock): the scheduler, the limiter, the silent clock's
//      buffers. Held for microseconds by commands; the device only try-locks it.
//   3. TSynthEngine::FLiveLock: the live gate, and which synthesizer live input plays.
//   4. FluidSynth's own lock, inside every fluid_synth_* call.
// Short locks outside the order, never held while taking another: FReadyLock (start-up done),
// FSilentLock (the silent clock's wake-up), TChosenSoundFont::FLock (the loaded synthesizer).
