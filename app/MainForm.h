#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "live/LiveStage.h"
#include "devices/MidiSystem.h"
#include "devices/OutputRouter.h"
#include "midi/MidiFile.h"
#include "control/FrameClock.h"
#include "control/MutedStage.h"
#include "synth/MediaPlayer.h"
#include "control/PlaybackControl.h"
#include "control/PlaybackView.h"
#include "timeline/LaneSwitches.h"
#include "timeline/SongState.h"
#include "scene/GLScene.h"
#include "timer/AsyncTimer.h"
#include "app/ErrorGuard.h"
#include "visuals/Visuals.h"

class QAction;
class QActionGroup;
class QFileDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QWidget;
class THelpWindow;
class TAboutBox;
class TFullScreen;
class TSoundFontChoice;
class TVolumeBanner;
class TLiveMidi;
class TSmoothView;
class TMidiOutputMenu;
class TTimedBanner;
class TPlayerControls;
class TLyricsOverlay;
class TPlaylistControl;
class TTracksPanel;

// The main window: banner, 3D view, seek and build bars, the menu and the window-size
// commands. It owns the song's state and every component the handlers use, and serves as the
// view that playback control drives.
class TRuvo1 : public QMainWindow, public TPlaybackView {
    Q_OBJECT

public:
    explicit TRuvo1(QWidget* Parent = nullptr);
    ~TRuvo1() override;

    // What the program asks of the window from outside (main, the command line).
    // File/Open's steps for a song chosen another way (command line, drop), its error shown
    // as File/Open shows it (and handed to Tell before its box shows). Returns that error once
    // its box is closed, or an empty string.
    QString OpenSong(const QString& Path, const TTellError& Tell = {});
    // Several songs make a playlist (its first song opened, and played when Play); one opens
    // as OpenSong does.
    void OpenSongs(const QStringList& Paths, bool Play = false);
    // The volume in dB around the playback gain, kept between -40 and +6 dB and remembered
    // for the next run (QSettings "Volume"); for --volume DB.
    // Remember: keep the volume for the next run too (not for a command line's --volume).
    void SetVolume(double Db, bool Remember = true);
    double Volume() const { return Router.Volume(); }
    // Has the SoundFont Path loaded and used, for this run only (--soundfont).
    void LoadSoundFont(const QString& Path);
    // Live MIDI input from the port Port (as `--midi-in PORT` asks): its exact name or the only
    // port containing it; empty for Off. Returns why it failed, or an empty string.
    QString SelectMidiInput(const QString& Port);
    // Songs to the MIDI port Port instead of the built-in synthesizer; empty for the built-in
    // one. Returns why it failed, or an empty string.
    QString SelectMidiOutput(const QString& Port);
    // View > Visualisation's item Mode (1-4), as if chosen in the menu.
    void ChooseVisualisation(int32_t Mode);
    // View > Smooth Motion; Remember: keep the choice for the next run (not for --classic).
    void SetSmoothMotion(bool On, bool Remember);
    // The playback speed in per cent, 25 to 200 (--speed).
    void SetSpeed(int32_t Percent);
    // Realtime > Play, when a song can play.
    void PlayIfEnabled();
    // Help > About shows Box (owned by the window).
    void SetAboutBox(TAboutBox* Box) { AboutBox = Box; }

private:
    // Tests look at the window's parts through it (tests/support/WindowUnderTest.h).
    friend class TWindowUnderTest;

    // Non-visual components and shared state. Members go in reverse order, so the timer goes
    // first (no tick can reach what follows once it is gone), the sequencer after the handlers
    // that drive it, and the scene last but one (the viewer is freed before it, see the
    // destructor).
    TSongState Song;
    TMidiFile MidiFile1;
    TGLScene GLScene1;
    TMediaPlayer MediaPlayer1;
    TOutputRouter Router{MediaPlayer1};  // songs to MediaPlayer1, or to a MIDI port
    TMidiSystem MidiSystem;
    TVisuals Visuals;
    TLiveStage LiveStage;  // the visualisations with live MIDI notes on top
    TLaneSwitches LaneSwitches;  // the tracks panel's Mute and Solo boxes
    TMutedStage MutedStage{LiveStage, LaneSwitches};  // what the frame clock hands notes to
    TPlaybackControl Control;
    TFrameClock FrameClock;
    TAsyncTimer Timer1;
    std::unique_ptr<TLiveMidi> LiveMidi;  // before the sequencer goes: it plays into it
    std::unique_ptr<TMidiOutputMenu> MidiOutput;

    QWidget* GLSceneViewer1;
    TSmoothView* SmoothView = nullptr;  // View > Smooth Motion, a child of the window
    QProgressBar* ProgresSBarRM;
    QWidget* Panel2;
    QLabel* Label1;
    QProgressBar* ProgressBar1;

    QMenu* File1;
    QAction* Open1;
    QAction* Close1;
    QMenu* View1;
    QMenu* Visualisation1;
    QActionGroup* VisualisationGroup;
    QAction* Sphere1;
    QAction* N6arc1;
    QAction* RotateSphere1;
    QAction* Flare1;
    QAction* ZoomIn1;
    QAction* ZoomOut1;
    QAction* N1001;
    QMenu* Realtime1;
    QAction* Play1;
    QAction* Stop1;
    QAction* Rewind1;
    QAction* VolumeUp1;
    QAction* VolumeDown1;
    TVolumeBanner* VolumeBanner1;
    TTimedBanner* Banner = nullptr;  // short messages in Panel2
    TPlayerControls* PlayerControls = nullptr;  // skip, speed, loop, picture offset
    QMenu* Help1;
    QAction* About1;
    QAction* RuvoHelp1;

    // Application.HelpFile: the program's directory followed by "Rh.hlp".
    QString HelpFile;
    // Set by the start-up code; About1Click shows it.
    TAboutBox* AboutBox = nullptr;

    // Handlers of the window itself.
    void FormCreate();
    void RuvoActivate();
    void FormResize();
    void N1001Click();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void About1Click();
    void RuvoHelp1Click();

    // Handlers that playback control and the visualisations fill in.
    void OpenClick();
    void Close1Click();
    void PlayClick();
    void StopClick();
    void Rewind1Click();
    void VolumeUp1Click();
    void VolumeDown1Click();
    // A press on the seek bar, X and Y within the bar.
    void ProgressBar1MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void FormClose();
    void Ontimer();
    void Sphere1Click();
    void N6arc1Click();
    void RotateSphere1Click();
    void Flare1Click();

    // The outer size the zoom commands work on: the window's own frame, without the window
    // manager's decorations, which this program does not control.
    int OuterWidth() const { return width(); }
    int OuterHeight() const { return height(); }
    void SetOuterWidth(int Width);
    void SetOuterHeight(int Height);

    // OpenDialog1 as File/Open shows it: a "Midi" filter on *.mid, *.midi, *.rmi and *.kar in
    // any letter case, then all files; it starts in the remembered folder.
    std::unique_ptr<QFileDialog> CreateOpenDialog();

    THelpWindow* HelpWindow() const { return FHelpWindow; }

    TPlaylistControl* Playlist = nullptr;
    TTracksPanel* TracksPanel = nullptr;
    TLyricsOverlay* LyricsOverlay = nullptr;  // the song's words over the view
    TFullScreen* FullScreen = nullptr;
    TSoundFontChoice* SoundFontChoice = nullptr;
    QLabel* EmptyViewHint = nullptr;
    // Timer1 runs while a song plays or live input wants ticks.
    void UpdateTimer();

    // TPlaybackView
    std::optional<std::string> ExecuteOpenDialog() override;
    void SetTimerEnabled(bool Enabled) override;
    void SetPlayEnabled(bool Enabled) override;
    void SetStopEnabled(bool Enabled) override;
    void SetRewindEnabled(bool Enabled) override;
    void SetBannerText(const std::string& Text) override;
    void SetBannerVisible(bool Visible) override;
    void SetBuildBarVisible(bool Visible) override;
    void SetBuildBarPosition(int32_t Position) override;
    bool SeekBarVisible() const override;
    void SetSeekBarVisible(bool Visible) override;
    void SetSeekBarPosition(int32_t Position) override;
    void RepaintNow() override;
    void RunViewHandler(int32_t Mode) override;

protected:
    bool event(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void CreateMenu();
    // What the window adds for the desktop: full screen, SoundFont choice, drops, the hint.
    void AddDesktopFeatures();
    // File/Open after its dialog, with the window's own steps around it: the song's folder
    // remembered for the dialog, then the hint and the time text following the open.
    void OpenFile(const std::string& Path);
    void AfterOpen();
    // The seek bar's time text while a song is loaded.
    void ShowSongTime();
    QAction* AddItem(QMenu* Menu, const char* Name, const QString& Caption,
                     const QKeySequence& Shortcut, void (TRuvo1::*Handler)());
    // The View handlers' common steps: check marks, VisualMode, then the mode's scene.
    void SelectMode(int32_t Mode);
    // Runs a handler inside the error guard.
    void Run(void (TRuvo1::*Handler)());

    THelpWindow* FHelpWindow = nullptr;
    bool FSongTicking = false;  // what playback asked of Timer1
};
