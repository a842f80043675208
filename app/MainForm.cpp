/*
 * Builds the main window and joins the player, the scene, the menus and the live input to it. Menu
 * items and window events go through Run, which guards a handler against exceptions, and most
 * handlers pass the work on to Control, Visuals or the router. Those parts act back on the window
 * through its Set methods, which change items, bars and banner. One timer drives both the song and
 * the live input: FSongTicking says whether a song wants ticks, UpdateTimer decides whether the
 * timer runs, and Ontimer picks which of the two a tick serves.
 */
#include "app/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <array>
#include <cstdio>
#include <mutex>

#include "app/About.h"
#include "app/AssetPath.h"
#include "app/BannerLabel.h"
#include "app/DropTarget.h"
#include "app/EmptyViewHint.h"
#include "app/ErrorGuard.h"
#include "app/FullScreen.h"
#include "app/ExportVideo.h"
#include "app/HelpWindow.h"
#include "app/LiveMidi.h"
#include "app/MessageBanner.h"
#include "app/MidiOutputMenu.h"
#include "app/MousePress.h"
#include "app/PlayerControls.h"
#include "app/LyricsOverlay.h"
#include "app/PlaylistControl.h"
#include "app/ScreenPlacement.h"
#include "app/SeekBarText.h"
#include "app/Settings.h"
#include "app/SmoothView.h"
#include "app/SoundFontChoice.h"
#include "app/TracksPanel.h"
#include "app/VolumeBanner.h"
#include "app/WindowZoom.h"
#include "audio/VolumeRange.h"
#include "timeline/Lyrics.h"
#include "timeline/SongLanes.h"
#include "visuals/Random.h"

#ifdef RUVO_HAVE_SCENE_GL
#include "scene/GLSceneViewer.h"
#include "scene/OpenGLError.h"
#endif

namespace {

// Bars start hidden and empty, and their fixed height keeps the layout from stretching them.
QProgressBar* CreateBar(QWidget* Parent, const char* Name) {
    auto* Bar = new QProgressBar(Parent);
    Bar->setObjectName(QString::fromLatin1(Name));
    Bar->setRange(0, 100);
    Bar->setValue(0);
    Bar->setTextVisible(false);
    Bar->setFixedHeight(16);
    Bar->hide();
    return Bar;
}

void SetBackground(QWidget* Widget, const QColor& Colour) {
    // A plain child widget does not paint its palette's window colour unless this is set.
    Widget->setAutoFillBackground(true);
    QPalette Colours = Widget->palette();
    Colours.setColor(QPalette::Window, Colour);
    Widget->setPalette(Colours);
}

// The sequencer only reports a missing sound device; the program says so once.
TMediaPlayerOptions PlayerOptions() {
    TMediaPlayerOptions Options;
    // The flag is static, so the message comes once in a run however many players or threads
    // report the lack of a device.
    Options.OnNoSoundDevice = [] {
        static std::once_flag Once;
        std::call_once(Once, [] {
            std::fputs("Ruvo: no sound device available; songs play silently in real time.\n",
                       stderr);
        });
    };
    return Options;
}

}  // namespace

// The order of the steps matters: the menu passes the viewer made by CreateControls to the export
// command, AddDesktopFeatures needs both the viewer and the menus, and the player controls need
// the seek bar and the Realtime menu. LiveMidi comes after the timer is set up, because making it
// can already call UpdateTimer.
TRuvo1::TRuvo1(QWidget* Parent)
    : QMainWindow(Parent),
      MediaPlayer1(PlayerOptions()),
      Visuals(GLScene1, Song),
      LiveStage(Visuals, Song),
      Control(Song, MidiFile1, Router.Sequencer(), Visuals, *this),
      FrameClock(Song, Router.Sequencer(), MutedStage, *this) {
    setObjectName(QStringLiteral("Ruvo1"));
    setWindowTitle(QStringLiteral("Ruvo"));
    SetBackground(this, QColor(192, 192, 192));
    CreateControls();
    CreateMenu();
    AddDesktopFeatures();
    VolumeBanner1 = new TVolumeBanner(centralWidget());
    PlayerControls = new TPlayerControls({this, Realtime1, ProgressBar1, VolumeBanner1, Control,
                                          Router.Sequencer(), FrameClock, Song,
                                          [this] { return FSongTicking; }});
    // Clamped first, as the stored number may lie outside the range. It goes straight to the
    // router, so starting up does not write the setting again.
    Router.SetVolume(ClampedVolume(RememberedVolume()));

    Timer1.SetInterval(100);
    Timer1.SetThreadPriority(TThreadPriority::tpTimeCritical);
    // Not guarded here: an error must reach the timer, which then stops ticking and hands the
    // error back through OnError.
    Timer1.OnTimer = [this](TAsyncTimer*) { Ontimer(); };
    Timer1.OnError = [this](std::exception_ptr Error) { ShowException(this, Error); };
    Banner = new TTimedBanner(*Panel2, *Label1);
    LiveMidi = std::make_unique<TLiveMidi>(*Realtime1, *this, MidiSystem, Router, LiveStage,
                                           *Banner, [this] { UpdateTimer(); });
    // A port remembered from the last run was connected while LiveMidi was made, before it
    // was set.
    UpdateTimer();
    MidiOutput = std::make_unique<TMidiOutputMenu>(*Realtime1, *this, MidiSystem, Router, *Banner,
                                                   [this] {
                                                       if (Stop1->isEnabled()) StopClick();
                                                   });

    // Zoom In may take the window below what the layout would ask for.
    setMinimumSize(1, 1);
    resize(DefaultOuterWidth, DefaultOuterHeight);
    CentreOnScreen(*this);
    // Goes through Run like the menu handlers, so an error in it is handled there and does not
    // abandon the window's construction.
    Run(&TRuvo1::FormCreate);
}

TRuvo1::~TRuvo1() {
    // No tick may come while the parts it uses are taken down.
    Timer1.SetEnabled(false);
    Timer1.OnTimer = nullptr;
    // The viewer is a child widget, which Qt would free only after the scene it shows.
    delete GLSceneViewer1;
    GLSceneViewer1 = nullptr;
}

void TRuvo1::CreateControls() {
    auto* Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    auto* Layout = new QVBoxLayout(Client);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    Panel2 = new QWidget(Client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(41);
    SetBackground(Panel2, Qt::black);
    auto* BannerLayout = new QVBoxLayout(Panel2);
    BannerLayout->setContentsMargins(0, 0, 0, 0);
    Label1 = new TBannerLabel(Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont BannerFont(QStringLiteral("Sans Serif"));
    BannerFont.setPixelSize(31);
    BannerFont.setItalic(true);
    Label1->setFont(BannerFont);
    QPalette BannerColours = Label1->palette();
    BannerColours.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(BannerColours);
    BannerLayout->addWidget(Label1);
    Panel2->hide();

    GLSceneViewer1 = nullptr;
#ifdef RUVO_HAVE_SCENE_GL
    // Throwing inside Guarded gives an OpenGL failure the same error handling as a failing menu
    // item.
    const auto ShowOpenGLError = [this](const QString& Message) {
        Guarded(this, [&Message] { throw EOpenGLError(Message.toStdString()); });
    };
    // Asked before a viewer is made; an empty text means that a context can be had.
    const QString NoOpenGL = TGLSceneViewer::ContextProblem();
    if (NoOpenGL.isEmpty()) {
        auto* Viewer = new TGLSceneViewer(GLScene1, Client);
        // Reported from the paint machinery: show it once that has returned.
        connect(Viewer, &TGLSceneViewer::OpenGLFailed, this, ShowOpenGLError,
                Qt::QueuedConnection);
        GLSceneViewer1 = Viewer;
    } else {
        // Shown once the window is up.
        QMetaObject::invokeMethod(
            this, [ShowOpenGLError, NoOpenGL] { ShowOpenGLError(NoOpenGL); },
            Qt::QueuedConnection);
    }
#endif
    // Also the way taken in a build without the scene viewer. From here on GLSceneViewer1 is set,
    // so the layout, the overlays and the export can use it without asking which kind of widget it
    // is.
    if (!GLSceneViewer1) {
        // No 3D view to be had: black in its place.
        GLSceneViewer1 = new QWidget(Client);
        SetBackground(GLSceneViewer1, Qt::black);
    }
    GLSceneViewer1->setObjectName(QStringLiteral("GLSceneViewer1"));
    GLSceneViewer1->setFocusPolicy(Qt::StrongFocus);

    ProgressBar1 = CreateBar(Client, "ProgressBar1");
    // Presses on the bar arrive in eventFilter, where they become seeks.
    ProgressBar1->installEventFilter(this);
    ProgresSBarRM = CreateBar(Client, "ProgresSBarRM");

    Layout->addWidget(Panel2);
    // The viewer alone has a stretch factor, so it takes the height that the banner and the bars
    // leave, and grows when they are hidden.
    Layout->addWidget(GLSceneViewer1, 1);
    Layout->addWidget(ProgressBar1);
    Layout->addWidget(ProgresSBarRM);
    setCentralWidget(Client);
}

// Handler is a member function of the window; it is called through Run, so a handler may throw.
QAction* TRuvo1::AddItem(QMenu* Menu, const char* Name, const QString& Caption,
                         const QKeySequence& Shortcut, void (TRuvo1::*Handler)()) {
    QAction* Item = Menu->addAction(Caption);
    Item->setObjectName(QString::fromLatin1(Name));
    Item->setShortcut(Shortcut);
    connect(Item, &QAction::triggered, this, [this, Handler] { Run(Handler); });
    return Item;
}

void TRuvo1::CreateMenu() {
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Qt's own menu bar in the window on every desktop, so the window looks the same everywhere.
    MainMenu1->setNativeMenuBar(false);

    File1 = MainMenu1->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    Open1 = AddItem(File1, "Open1", QStringLiteral("Open"), Qt::Key_F3, &TRuvo1::OpenClick);
    Close1 = AddItem(File1, "Close1", QStringLiteral("&Close"), {}, &TRuvo1::Close1Click);
    // File > Export Video..., a child of the window
    new TVideoExportCommand(*this, *File1, Song, MidiFile1, *GLSceneViewer1, GLScene1);

    View1 = MainMenu1->addMenu(QStringLiteral("View"));
    View1->setObjectName(QStringLiteral("View1"));
    Visualisation1 = View1->addMenu(QStringLiteral("Visualisation"));
    Visualisation1->setObjectName(QStringLiteral("Visualisation1"));
    Sphere1 = AddItem(Visualisation1, "Sphere1", QStringLiteral("Flying cube"), Qt::Key_1,
                      &TRuvo1::Sphere1Click);
    N6arc1 = AddItem(Visualisation1, "N6arc1", QStringLiteral("Jumping cylinder"), Qt::Key_2,
                     &TRuvo1::N6arc1Click);
    RotateSphere1 = AddItem(Visualisation1, "RotateSphere1", QStringLiteral("Chaotic Sphere"),
                            Qt::Key_3, &TRuvo1::RotateSphere1Click);
    Flare1 =
        AddItem(Visualisation1, "Flare1", QStringLiteral("Flare"), Qt::Key_4, &TRuvo1::Flare1Click);
    VisualisationGroup = new QActionGroup(this);
    VisualisationGroup->setObjectName(QStringLiteral("VisualisationGroup"));
    VisualisationGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    // The order of this list is the order of the modes: ChooseVisualisation takes mode 3 as the
    // third action of the group.
    for (QAction* Item : {Sphere1, N6arc1, RotateSphere1, Flare1}) {
        Item->setCheckable(true);
        VisualisationGroup->addAction(Item);
    }
    // Setting the tick does not trigger the item, so no mode is entered here; FormCreate sets the
    // matching mode number.
    Sphere1->setChecked(true);
    ZoomIn1 = AddItem(View1, "ZoomIn1", QStringLiteral("Zoom &In"), Qt::CTRL | Qt::Key_I,
                      &TRuvo1::ZoomIn1Click);
    ZoomOut1 = AddItem(View1, "ZoomOut1", QStringLiteral("Zoom &Out"), Qt::CTRL | Qt::Key_O,
                       &TRuvo1::ZoomOut1Click);
    N1001 = AddItem(View1, "N1001", QStringLiteral("100%"), Qt::Key_0, &TRuvo1::N1001Click);

    Realtime1 = MainMenu1->addMenu(QStringLiteral("Realtime"));
    Realtime1->setObjectName(QStringLiteral("Realtime1"));
    Play1 = AddItem(Realtime1, "Play1", QStringLiteral("Play"), Qt::Key_Space, &TRuvo1::PlayClick);
    Stop1 = AddItem(Realtime1, "Stop1", QStringLiteral("Stop"), Qt::ALT | Qt::Key_Space,
                    &TRuvo1::StopClick);
    Rewind1 = AddItem(Realtime1, "Rewind1", QStringLiteral("Rewind"), Qt::CTRL | Qt::Key_R,
                      &TRuvo1::Rewind1Click);
    // Off until SetPlayEnabled, SetStopEnabled and SetRewindEnabled turn them on.
    for (QAction* Item : {Play1, Stop1, Rewind1}) Item->setEnabled(false);
    Realtime1->addSeparator();
    VolumeUp1 = AddItem(Realtime1, "VolumeUp1", QStringLiteral("Volume Up"), Qt::Key_Plus,
                        &TRuvo1::VolumeUp1Click);
    VolumeDown1 = AddItem(Realtime1, "VolumeDown1", QStringLiteral("Volume Down"), Qt::Key_Minus,
                          &TRuvo1::VolumeDown1Click);
    // The keypad's keys as well as the main keyboard's.
    VolumeUp1->setShortcuts({Qt::Key_Plus, Qt::KeypadModifier | Qt::Key_Plus});
    // setShortcuts replaces the key given to AddItem, so the main keyboard's key has to be listed
    // again.
    VolumeDown1->setShortcuts({Qt::Key_Minus, Qt::KeypadModifier | Qt::Key_Minus});

    Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    About1 = AddItem(Help1, "About1", QStringLiteral("About ..."), {}, &TRuvo1::About1Click);
    RuvoHelp1 = AddItem(Help1, "RuvoHelp1", QStringLiteral("Ruvo Help"), Qt::Key_F1,
                        &TRuvo1::RuvoHelp1Click);
}

void TRuvo1::SetSpeed(int32_t Percent) {
    PlayerControls->SetSpeed(Percent);
}

void TRuvo1::SetSmoothMotion(bool On, bool Remember) {
    // Does nothing until AddDesktopFeatures has made the smooth view.
    if (SmoothView) SmoothView->SetOn(On, Remember);
}

void TRuvo1::AddDesktopFeatures() {
    SmoothView = new TSmoothView(*this, *View1, GLSceneViewer1, GLScene1, Visuals, Song,
                                 Router.Sequencer());
    // The position is asked for while words are shown, which can be when the sequencer is closed;
    // it then counts as 0.
    LyricsOverlay = new TLyricsOverlay(GLSceneViewer1, *View1, [this] {
        return Router.Sequencer().IsOpen() ? Router.Sequencer().Position() : 0;
    });
    // The playlist reaches the window through these functions alone. Play goes through Run like
    // the menu item, and Length answers -1 while no song is open in the sequencer.
    Playlist = new TPlaylistControl(
        this, *File1, *View1, *Realtime1,
        {.Open = [this](const QString& Path) -> std::string {
             // The error is returned as text and not shown here, so the playlist itself deals with
             // a song that will not open; an empty text means success. Unlike OpenSong this must
             // not clear the playlist, which is in the middle of using it.
             try {
                 OpenFile(Path.toStdString());
                 return {};
             } catch (const std::exception& Error) {
                 return ProblemOf(Error);
             }
         },
         .Play = [this] { Run(&TRuvo1::PlayClick); },
         .Playing = [this] { return FSongTicking; },
         .Length = [this] { return Router.Sequencer().IsOpen() ? Router.Sequencer().Length() : -1; }});
    TracksPanel = new TTracksPanel(this, *View1, LaneSwitches, Router.Sequencer(), MidiFile1);
    FullScreen = new TFullScreen(this, View1, {ZoomIn1, ZoomOut1, N1001});
    SoundFontChoice = new TSoundFontChoice(this, Realtime1, Router);
    new TDropTarget(this, [this](const QStringList& Paths) { OpenSongs(Paths); });
    EmptyViewHint = new TEmptyViewHint(GLSceneViewer1);
    if (const QString Font = RememberedSoundFont(); !Font.isEmpty())
        SoundFontChoice->Load(Font, false);
}

void TRuvo1::Run(void (TRuvo1::*Handler)()) {
    // An exception must not escape into Qt's event loop, which is not made to carry one, so
    // handlers called by Qt come through here.
    Guarded(this, [this, Handler] { (this->*Handler)(); });
}

void TRuvo1::FormCreate() {
    Randomize();
    HelpFile = AssetPath(QStringLiteral("Rh.hlp"));
    // Agrees with the tick that CreateMenu puts on Sphere1.
    Song.VisualMode = 1;
    Song.FileLoaded = false;
}

void TRuvo1::RuvoActivate() {
    // The timer only runs while a song plays, so switching it off here would only freeze the
    // pictures while the music goes on (e.g. after the About box closes). Activation leaves it.
}

void TRuvo1::FormResize() {
    // Zooming, full screen and dragging the frame all arrive here through resizeEvent, so none of
    // them has to set the focal length itself.
    GLScene1.SetFocalLengthFromWidth(OuterWidth());
}

void TRuvo1::SetOuterWidth(int Width) {
    resize(Width, height());
}

void TRuvo1::SetOuterHeight(int Height) {
    resize(width(), Height);
}

void TRuvo1::N1001Click() {
    SetOuterWidth(DefaultOuterWidth);
    SetOuterHeight(DefaultOuterHeight);
}

void TRuvo1::ZoomOut1Click() {
    // The width alone is tested against the zoom limit; the height takes the same step with it.
    if (!CanZoomOut(OuterWidth())) return;
    // Growing past the screen would take the window's close button out of reach.
    if (!FitsOnScreen(*this, ZoomedOutSize(OuterWidth()), ZoomedOutSize(OuterHeight()))) return;
    SetOuterWidth(ZoomedOutSize(OuterWidth()));
    SetOuterHeight(ZoomedOutSize(OuterHeight()));
    KeepOnScreen(*this);
}

void TRuvo1::ZoomIn1Click() {
    // The window shrinks here, so there is no check against the screen as in ZoomOut1Click.
    if (!CanZoomIn(OuterWidth())) return;
    SetOuterWidth(ZoomedInSize(OuterWidth()));
    SetOuterHeight(ZoomedInSize(OuterHeight()));
}

void TRuvo1::About1Click() {
    // Made on first use and kept for later, but centred again at every opening.
    if (!AboutBox) AboutBox = new TAboutBox(this);
    CentreOnScreen(*AboutBox);
    AboutBox->exec();
}

void TRuvo1::RuvoHelp1Click() {
    // Centred once, when it is made, so a later call shows it where the user has moved it.
    if (!FHelpWindow) {
        FHelpWindow = new THelpWindow(this);
        CentreOnScreen(*FHelpWindow);
    }
    FHelpWindow->ShowContents(HelpFile);
}

void TRuvo1::OpenClick() {
    std::unique_ptr<QFileDialog> Dialog = CreateOpenDialog();
    if (Dialog->exec() != QDialog::Accepted || Dialog->selectedFiles().isEmpty()) return;
    const QStringList Files = Dialog->selectedFiles();
    // Several files become a playlist, while a single one ends the present playlist and is opened
    // by itself.
    if (Files.size() > 1) return OpenSongs(Files);
    Playlist->Clear();
    OpenFile(Files.constFirst().toStdString());
}

QString TRuvo1::OpenSong(const QString& Path, const TTellError& Tell) {
    // Cleared before the file is tried, so the playlist is gone even when the opening fails.
    Playlist->Clear();
    return Guarded(this, [&] { OpenFile(Path.toStdString()); }, Tell);
}

void TRuvo1::OpenSongs(const QStringList& Paths, bool Play) {
    // One path is an ordinary song and not a playlist of one. Playing then depends on Play1 being
    // enabled, as it may not be after a failed opening.
    if (Paths.size() == 1) {
        OpenSong(Paths.constFirst());
        if (Play && Play1->isEnabled()) Play1->trigger();
        return;
    }
    Playlist->SetSongs(Paths, Play);
}

void TRuvo1::OpenFile(const std::string& Path) {
    // Done before the attempt, so the folder is remembered even if the file turns out to be
    // unreadable.
    RememberSongFolder(QString::fromStdString(Path));
    try {
        Control.OpenFile(Path);
    } catch (...) {
        // The reader no longer holds the song the sequencer may still play.
        TracksPanel->NewSong({});
        // Runs after a failure too, so that the hint and the time text match whatever Song says is
        // loaded now.
        AfterOpen();
        // Passed on for the caller to deal with: Guarded in OpenSong, or the text returned to the
        // playlist.
        throw;
    }
    PlayerControls->SongOpened();
    LyricsOverlay->SetLyrics(ReadLyrics(MidiFile1));
    // A function and not a finished list: the lanes are worked out from what MidiFile1 and Song
    // hold when the panel calls it. That is why the failure path above hands over an empty one.
    TracksPanel->NewSong([this] { return SongLanes(MidiFile1, Song.NoteTable, Song.LastNote); });
    AfterOpen();
}

void TRuvo1::AfterOpen() {
    // The hint goes with the first song loaded, and nothing here brings it back.
    if (Song.FileLoaded) EmptyViewHint->hide();
    ShowSongTime();
}

void TRuvo1::ShowSongTime() {
    ProgressBar1->setTextVisible(Song.FileLoaded);
    // Without a song the format keeps its old text, which is hidden by the line above.
    if (Song.FileLoaded)
        ProgressBar1->setFormat(SeekBarText(Song.SongTime, Router.Sequencer().Length()));
}

void TRuvo1::Close1Click() {
    Control.Close1Click();
    // Leads to closeEvent, so Control.FormClose still runs after Control.Close1Click.
    close();
}

void TRuvo1::PlayClick() {
    // Not into a synthesizer that has gone since it was last looked at.
    if (MidiOutput && MidiOutput->GiveUpIfGone()) return;
    Control.PlayClick();
}

void TRuvo1::StopClick() {
    Control.StopClick();
}

void TRuvo1::Rewind1Click() {
    Control.Rewind1Click();
}

void TRuvo1::VolumeUp1Click() {
    // The step starts from the router's present volume, and the banner reads the volume back
    // afterwards, so at the end of the range it shows the limit and not the step asked for.
    SetVolume(SteppedVolume(Volume(), +1));
    VolumeBanner1->ShowVolume(Volume());
}

void TRuvo1::VolumeDown1Click() {
    SetVolume(SteppedVolume(Volume(), -1));
    VolumeBanner1->ShowVolume(Volume());
}

void TRuvo1::SetVolume(double Db, bool Remember) {
    Router.SetVolume(ClampedVolume(Db));
    // Stores the volume the router holds after clamping, not the value passed in.
    if (Remember) RememberVolume(Router.Volume());
}

void TRuvo1::ProgressBar1MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t) {
    // X is in pixels of the bar, so the bar's present width goes with it; the width changes with
    // the window.
    Control.ProgressBar1MouseDown(Button, Shift, X, ProgressBar1->width());
}

void TRuvo1::FormClose() {
    Control.FormClose();
}

// A tick serves either the live input or the song, and a playing song comes first. In the song
// branch BeforeSongTick runs ahead of the frame clock, and the seek bar and the playlist are dealt
// with after it, when it is known whether the song has ended.
void TRuvo1::Ontimer() {
    // Live input ticks on its own only while no song plays.
    const bool LiveTick = !FSongTicking && LiveMidi && LiveMidi->Running();
    if (LiveTick) {
        LiveMidi->Ontimer();
    } else {
        LiveStage.BeforeSongTick();
        // FrameClock can clear FSongTicking during its tick through SetTimerEnabled. Comparing
        // with the value from before tells an end in this tick from a song that was not playing at
        // all.
        const bool WasPlaying = FSongTicking;
        FrameClock.Ontimer();
        // The song ended and went back to its beginning: so does the seek bar.
        if (WasPlaying && !FSongTicking && Song.SongTime == 0) ProgressBar1->setValue(0);
        // Comes after the frame clock, so the text shows the time this tick has reached.
        ShowSongTime();
        // Only the end of the song stops the clock from within its tick.
        if (WasPlaying && !FSongTicking) Playlist->SongEnded();
    }
    // Live ticks before the first live note leave a stopped song's picture still.
    if (SmoothView && Timer1.Enabled())
        SmoothView->AfterTick(LiveTick, LiveTick && !LiveStage.LiveSceneShown());
}

void TRuvo1::LoadSoundFont(const QString& Path) {
    SoundFontChoice->Load(Path, false);
}

void TRuvo1::ChooseVisualisation(int32_t Mode) {
    // Triggers the menu item, so a mode chosen this way takes the same guarded path as a click.
    // Numbers outside 1 to 4 are ignored.
    if (Mode >= 1 && Mode <= 4) VisualisationGroup->actions()[Mode - 1]->trigger();
}

void TRuvo1::PlayIfEnabled() {
    if (Play1->isEnabled()) Play1->trigger();
}

QString TRuvo1::SelectMidiInput(const QString& Port) {
    return LiveMidi->SelectInput(Port);
}

QString TRuvo1::SelectMidiOutput(const QString& Port) {
    return MidiOutput->SelectOutput(Port);
}

void TRuvo1::UpdateTimer() {
    // Song and live input share the timer, so it stops when neither wants it: a song that ends
    // while an input port is chosen leaves it running. LiveMidi is still null when its own
    // constructor calls this.
    const bool Wanted = FSongTicking || (LiveMidi && LiveMidi->Running());
    // Acting on a change alone keeps a running timer from being set again and tells the smooth
    // view once per switch.
    if (Timer1.Enabled() != Wanted) {
        Timer1.SetEnabled(Wanted);
        if (SmoothView) SmoothView->TimerEnabled(Wanted);
    }
}

void TRuvo1::SelectMode(int32_t Mode) {
    const std::array<QAction*, 4> Items{Sphere1, N6arc1, RotateSphere1, Flare1};
    // The ticks are set here because RunViewHandler calls the handlers without a click on any
    // item. For mode 2, N6arc1 gets the tick and the other three lose it.
    for (int32_t K = 1; K <= 4; ++K) Items[K - 1]->setChecked(K == Mode);
    Song.VisualMode = Mode;
    Visuals.EnterMode(Mode);
}

void TRuvo1::Sphere1Click() {
    SelectMode(1);
}

void TRuvo1::N6arc1Click() {
    SelectMode(2);
}

void TRuvo1::RotateSphere1Click() {
    SelectMode(3);
}

void TRuvo1::Flare1Click() {
    SelectMode(4);
}

std::unique_ptr<QFileDialog> TRuvo1::CreateOpenDialog() {
    auto Dialog = std::make_unique<QFileDialog>(this);
    Dialog->setObjectName(QStringLiteral("OpenDialog1"));
    // Several songs chosen together make a playlist.
    Dialog->setFileMode(QFileDialog::ExistingFiles);
    Dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog, whose filter matching ignores letter case (song.MID is a MIDI file too).
    Dialog->setOption(QFileDialog::DontUseNativeDialog);
    Dialog->setNameFilters(
        {QStringLiteral("Midi (*.mid *.midi *.rmi *.kar)"), QStringLiteral("All files (*)")});
    // Clears one flag and keeps the rest of the filter, so that name patterns match in any letter
    // case.
    Dialog->setFilter(Dialog->filter() & ~QDir::CaseSensitive);
    Dialog->setDirectory(OpenDialogFolder());
    return Dialog;
}

std::optional<std::string> TRuvo1::ExecuteOpenDialog() {
    std::unique_ptr<QFileDialog> Dialog = CreateOpenDialog();
    // Empty when the dialog is cancelled. The dialog allows several files, of which the first is
    // returned.
    if (Dialog->exec() != QDialog::Accepted || Dialog->selectedFiles().isEmpty()) return {};
    return Dialog->selectedFiles().constFirst().toStdString();
}

void TRuvo1::SetTimerEnabled(bool Enabled) {
    // Records what the song wants, not the timer's state: with live input running, false here
    // leaves Timer1 ticking.
    FSongTicking = Enabled;
    UpdateTimer();
}

void TRuvo1::SetPlayEnabled(bool Enabled) {
    // Stop has to give up Space while Play is enabled, because Qt treats a key shared by two
    // enabled actions as ambiguous and triggers neither.
    Play1->setEnabled(Enabled);
    // Desktops take Alt+Space for their window menu, so Space also stops, where Play is
    // disabled and would leave the key unused.
    if (Enabled)
        Stop1->setShortcut(Qt::ALT | Qt::Key_Space);
    else
        Stop1->setShortcuts({Qt::ALT | Qt::Key_Space, Qt::Key_Space});
}

void TRuvo1::SetStopEnabled(bool Enabled) {
    Stop1->setEnabled(Enabled);
}

void TRuvo1::SetRewindEnabled(bool Enabled) {
    Rewind1->setEnabled(Enabled);
}

void TRuvo1::SetBannerText(const std::string& Text) {
    Label1->setText(QString::fromStdString(Text));
}

void TRuvo1::SetBannerVisible(bool Visible) {
    Panel2->setVisible(Visible);
}

void TRuvo1::SetBuildBarVisible(bool Visible) {
    // Empty at the start of every build: the build's first value (-1) is out of range, and
    // Qt would keep the previous build's end showing.
    if (Visible) ProgresSBarRM->reset();
    ProgresSBarRM->setVisible(Visible);
    // The build that follows blocks the event loop: place the bar now, so that its repaints
    // land where it shows.
    if (Visible) centralWidget()->layout()->activate();
}

void TRuvo1::SetBuildBarPosition(int32_t Position) {
    // The range is 0 to 100, and Qt ignores a value outside it.
    ProgresSBarRM->setValue(Position);
    // Called only when the value changes, from inside the blocking build: paint at once.
    ProgresSBarRM->repaint();
}

bool TRuvo1::SeekBarVisible() const {
    // Qt answers false while the window itself is hidden, even if the bar has been switched on.
    return ProgressBar1->isVisible();
}

void TRuvo1::SetSeekBarVisible(bool Visible) {
    ProgressBar1->setVisible(Visible);
}

void TRuvo1::SetSeekBarPosition(int32_t Position) {
    ProgressBar1->setValue(Position);
    // The time text changes with the bar, so a seek shows its new time without waiting for a tick.
    ShowSongTime();
}

void TRuvo1::RepaintNow() {
    // Applies a pending change of layout first, such as a bar just shown or hidden, so that the
    // immediate repaint draws everything in its new place.
    centralWidget()->layout()->activate();
    repaint();
}

// Calls the click handlers directly and not through Run, so an exception goes to the caller. A
// number other than 1 to 4 does nothing.
void TRuvo1::RunViewHandler(int32_t Mode) {
    switch (Mode) {
        case 1:
            Sphere1Click();
            break;
        case 2:
            N6arc1Click();
            break;
        case 3:
            RotateSphere1Click();
            break;
        case 4:
            Flare1Click();
            break;
        default:
            break;
    }
}

bool TRuvo1::event(QEvent* Event) {
    if (Event->type() == QEvent::WindowActivate) Run(&TRuvo1::RuvoActivate);
    // The base class still gets the event, as it needs activation for its own work.
    return QMainWindow::event(Event);
}

void TRuvo1::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    Run(&TRuvo1::FormResize);
}

void TRuvo1::closeEvent(QCloseEvent* Event) {
    Run(&TRuvo1::FormClose);
    // Accepted whatever FormClose did: Run deals with its errors, so a failure there does not keep
    // the window open.
    Event->accept();
}

bool TRuvo1::eventFilter(QObject* Watched, QEvent* Event) {
    // The second press of a quick pair arrives as a double click and not as a press; without it
    // every other fast seek would be lost.
    if (Watched == ProgressBar1 && (Event->type() == QEvent::MouseButtonPress ||
                                    Event->type() == QEvent::MouseButtonDblClick)) {
        const TMousePress Press = MousePressOf(*static_cast<QMouseEvent*>(Event));
        Guarded(this, [this, &Press] {
            ProgressBar1MouseDown(Press.Button, Press.Shift, Press.X, Press.Y);
        });
        // The press has been used as a seek and goes no further.
        return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}
