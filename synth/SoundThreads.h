#pragma once

// Who runs what in the built-in sequencer, who owns what, and the order of its locks. Nothing
// to include for code: read it before taking a lock in synth/.
//
// Owners: TMediaPlayer owns the song (scheduler, limiter, the silent clock's buffers) and
// TSynthEngine, which owns, one per thread that drives them:
// - TSynthHolder: the synthesizer in use and its settings, the song's pinned presets, the swap.
// - TLiveInput: the live gate (TLivePresetGate) and its loader thread.
// - TSoundClock: the output it opened (TSoundOutput: TPulseOutput, TJackOutput, TAlsaOutput,
//   or TSilentClock), which stops rendering when destroyed.
// A synthesizer is shared (TSynthRef): the holder's while in use; a thread loading presets into
// it keeps it alive, so the one that lets go last frees it: the GUI thread after a swap, the
// live loader when the swap came during its load (or the MIDI thread, during its call).
//
// Threads
// - GUI thread: every public method of TMediaPlayer. The only writer of the song and of the
//   silent clock's start; swaps the synthesizer under the song's lock.
// - Engine start-up (TSynthEngine::Run): creates the first synthesizer, loads the SoundFont,
//   pins the reset presets, opens the output; done before Wait returns.
// - Song pinner (TMediaPlayer::FPinner): loads the open song's presets; Play, seeks and the swap
//   join it first.
// - Live loader (TLiveInput::LoaderLoop): loads the presets live program changes select, with
//   no lock of ours held; started by the first one that waits, so players without live input
//   never start it. After a swap under its load it frees the retired synthesizer and pins again
//   into the one in use.
// - SoundFont chooser (TChosenSoundFont): loads a chosen font into a synthesizer of its own.
// - MIDI input (RtMidi's thread): TLiveInput::PlayLive.
// - Sound device (TPulseOutput's thread, JACK's process thread, or FluidSynth's ALSA driver
//   thread): renders the song.
//   Never waits: it try-locks the song and leaves its block silent when a command holds it; it
//   allocates nothing and reads no file. It still enters FluidSynth's own lock in each call,
//   which the pinners hold while a preset's samples load (a few milliseconds, lock_wait_bench).
// - Silent clock (TSilentClock's thread): renders under the song's lock and may wait for it:
//   nobody hears it.
//
// Locks, always taken in this order:
//   1. TMediaPlayer::FLock (the song's lock): the scheduler, the limiter, the silent clock's
//      buffers, and the synthesizer the renderer reads. Held for microseconds by commands and
//      the swap; the device only try-locks it.
//   2. TLiveInput::FLock: the live gate and its pins' synthesizer; held while a live message
//      goes to the synthesizer, never across a preset load.
//   3. TSynthHolder::FLock: the shared synthesizer in use, its swap count and pinned list; held
//      only to read or exchange them, never across a FluidSynth call.
//   4. FluidSynth's own lock, inside every fluid_synth_* call.
// Short locks outside the order, never held while taking another: TSynthEngine::FReadyLock
// (start-up done), TSilentClock::FLock (its wake-up), TChosenSoundFont::FLock (the loaded
// synthesizer).
