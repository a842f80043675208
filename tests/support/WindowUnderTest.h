/*
 * Opens up the internals of TRuvo1 to tests without changing how the window behaves. The class
 * adds no state and overrides nothing; it repeats base names under public, so a test that creates
 * the derived type drives the same menus, widgets and methods the program runs. The wider access
 * holds only through the derived type: through a TRuvo1 pointer or reference the base's own access
 * still applies.
 */
#pragma once

// The main window as its tests see it: the program reaches only its public commands, tests
// also look at the widgets, menus and parts it keeps to itself.

#include "app/MainForm.h"

// A using-declaration can only name what a derived class may reach, so a member listed here has to
// be protected or public in TRuvo1; making one private, renaming it or removing it stops this
// class from compiling.
class TWindowUnderTest : public TRuvo1 {
public:
    using TRuvo1::TRuvo1;

    using TRuvo1::GLScene1;
    using TRuvo1::LiveStage;
    using TRuvo1::MediaPlayer1;
    using TRuvo1::Router;
    using TRuvo1::Song;
    using TRuvo1::Timer1;
    using TRuvo1::Control;
    using TRuvo1::FrameClock;
    using TRuvo1::Visuals;
    using TRuvo1::LiveMidi;
    using TRuvo1::MidiOutput;

    using TRuvo1::GLSceneViewer1;
    using TRuvo1::Label1;
    using TRuvo1::Panel2;
    using TRuvo1::ProgresSBarRM;
    using TRuvo1::ProgressBar1;
    using TRuvo1::VolumeBanner1;
    using TRuvo1::EmptyViewHint;
    using TRuvo1::FullScreen;
    using TRuvo1::SoundFontChoice;
    using TRuvo1::SmoothView;
    using TRuvo1::PlayerControls;
    using TRuvo1::Playlist;
    using TRuvo1::TracksPanel;
    using TRuvo1::LyricsOverlay;
    using TRuvo1::LaneSwitches;
    using TRuvo1::MutedStage;

    using TRuvo1::File1;
    using TRuvo1::Open1;
    using TRuvo1::Close1;
    using TRuvo1::View1;
    using TRuvo1::Visualisation1;
    using TRuvo1::Sphere1;
    using TRuvo1::N6arc1;
    using TRuvo1::RotateSphere1;
    using TRuvo1::Flare1;
    using TRuvo1::ZoomIn1;
    using TRuvo1::ZoomOut1;
    using TRuvo1::N1001;
    using TRuvo1::Realtime1;
    using TRuvo1::Play1;
    using TRuvo1::Stop1;
    using TRuvo1::Rewind1;
    using TRuvo1::VolumeUp1;
    using TRuvo1::VolumeDown1;
    using TRuvo1::About1;
    using TRuvo1::RuvoHelp1;

    using TRuvo1::AboutBox;
    using TRuvo1::HelpFile;
    using TRuvo1::HelpWindow;
    using TRuvo1::CreateOpenDialog;

    using TRuvo1::SeekBarVisible;
    using TRuvo1::SetBannerText;
    using TRuvo1::SetBannerVisible;
    using TRuvo1::SetBuildBarPosition;
    using TRuvo1::SetBuildBarVisible;
    using TRuvo1::SetSeekBarVisible;
    using TRuvo1::SetTimerEnabled;
};
