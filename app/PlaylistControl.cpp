/*
 * Keeps a list of songs and moves through it, opening and playing each song through the window's
 * hooks. SetSongs replaces the list and OpenAt does the opening, whether the request comes from
 * the menu, the panel, a new list or the end of a song. Meanwhile a timer lets ScanOne read one
 * file at a time for its length or its problem. Both paths write their results into FList, and
 * Changed then brings the menu items and the panel up to date. All of it runs on the event loop,
 * so the list needs no lock.
 */
#include "app/PlaylistControl.h"

#include <QAction>
#include <QCollator>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <cmath>

#include "app/PlaylistPanel.h"
#include "app/Settings.h"
#include "control/OpenError.h"
#include "midi/MidiFile.h"
#include "schedule/EventSchedule.h"

namespace {

// Files this size and larger take long enough to read that the list waits for their open to
// tell their length (a song of a million notes takes about a second).
constexpr qint64 kScanAtMostBytes = 4 << 20;

}  // namespace

// Unwraps one level: when Error carries a nested exception, that one is thrown and its text
// returned. With nothing nested, or something nested that is not a std::exception, Error's own
// text serves.
std::string ProblemOf(const std::exception& Error) {
    try {
        std::rethrow_if_nested(Error);
    } catch (const std::exception& Inner) {
        return Inner.what();
    } catch (...) {
    }
    return Error.what();
}

// Looks at the folder itself, not at its subfolders. QDir matches name filters without regard to
// case, so "SONG.MID" is found as well. A folder that does not exist gives an empty list.
QStringList SongsInFolder(const QString& Folder) {
    QDir Dir(Folder);
    Dir.setNameFilters({QStringLiteral("*.mid"), QStringLiteral("*.midi"), QStringLiteral("*.rmi"),
                        QStringLiteral("*.kar")});
    Dir.setFilter(QDir::Files | QDir::Readable);
    QStringList Names = Dir.entryList();
    // The C locale's collation knows no numbers.
    const QLocale Locale =
        QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator Order(Locale);
    // Compares runs of digits by their value: "Song 2" comes before "Song 10", which a plain
    // comparison would turn round.
    Order.setNumericMode(true);
    Order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(Names.begin(), Names.end(), Order);
    QStringList Paths;
    // entryList gives bare names, and the folder is joined on only after sorting, so it has no
    // part in the order.
    for (const QString& Name : Names) Paths << Dir.filePath(Name);
    return Paths;
}

// The items are created before the final Changed(), which enables or disables Next and Previous
// and so needs both pointers set.
TPlaylistControl::TPlaylistControl(QWidget* Window, QMenu& File, QMenu& View, QMenu& Realtime,
                                   THooks Hooks)
    : QObject(Window),
      FWindow(Window),
      FHooks(std::move(Hooks)),
      FPanel(new TPlaylistPanel(Window)),
      FScan(new QTimer(this)) {
    OpenFolderItem = File.addAction(QStringLiteral("Open Folder…"));
    OpenFolderItem->setObjectName(QStringLiteral("OpenFolder1"));
    connect(OpenFolderItem, &QAction::triggered, this, [this] {
        QFileDialog Dialog(FWindow, QStringLiteral("Open Folder"), OpenDialogFolder());
        Dialog.setObjectName(QStringLiteral("OpenFolderDialog"));
        Dialog.setFileMode(QFileDialog::Directory);
        Dialog.setOption(QFileDialog::ShowDirsOnly);
        Dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty())
            OpenFolder(Dialog.selectedFiles().constFirst());
    });
    // Right after Open.
    const QList<QAction*> FileItems = File.actions();
    // The count includes the item just added. With Open, Exit and the new item it is 3, and the
    // new one goes in front of Exit; with only Open before it, it already stands second.
    if (FileItems.size() > 2) {
        File.removeAction(OpenFolderItem);
        File.insertAction(FileItems[1], OpenFolderItem);
    }

    PanelItem = View.addAction(QStringLiteral("Playlist"));
    PanelItem->setObjectName(QStringLiteral("Playlist1"));
    PanelItem->setCheckable(true);
    // The checked state drives visibility. Closing the panel unchecks the item, which hides the
    // panel again harmlessly; toggled is emitted only on a change, so the two connections cannot
    // chase each other.
    connect(PanelItem, &QAction::toggled, FPanel, &QWidget::setVisible);
    connect(FPanel, &TPlaylistPanel::Closed, PanelItem, [this] { PanelItem->setChecked(false); });
    connect(FPanel, &TPlaylistPanel::PlayRequested, this,
            [this](int32_t Index) { OpenAt(Index, true); });

    Realtime.addSeparator();
    NextItem = Realtime.addAction(QStringLiteral("Next Song"));
    NextItem->setObjectName(QStringLiteral("NextSong1"));
    NextItem->setShortcut(Qt::Key_PageDown);
    connect(NextItem, &QAction::triggered, this, &TPlaylistControl::Next);
    PreviousItem = Realtime.addAction(QStringLiteral("Previous Song"));
    PreviousItem->setObjectName(QStringLiteral("PreviousSong1"));
    PreviousItem->setShortcut(Qt::Key_PageUp);
    connect(PreviousItem, &QAction::triggered, this, &TPlaylistControl::Previous);
    RepeatAllItem = Realtime.addAction(QStringLiteral("Repeat All"));
    RepeatAllItem->setObjectName(QStringLiteral("RepeatAll1"));
    RepeatAllItem->setCheckable(true);
    connect(RepeatAllItem, &QAction::toggled, this, [this](bool On) { FList.RepeatAll = On; });

    // With interval 0 the timer fires whenever the event loop comes round, so input and painting
    // get their turn between two files.
    FScan->setInterval(0);
    connect(FScan, &QTimer::timeout, this, &TPlaylistControl::ScanOne);
    Changed();
}

// An empty Paths takes the playlist away. A scan still running then finds nothing left on its next
// tick and stops itself.
void TPlaylistControl::SetSongs(const QStringList& Paths, bool Play) {
    std::vector<std::string> List;
    for (const QString& P : Paths) List.push_back(P.toStdString());
    FList.SetSongs(List);
    FScanned = 0;
    if (FList.Active()) FScan->start();
    Changed();
    // Starting from -1, the place before the first song, makes Following give the first one.
    if (FList.Active()) OpenAt(FList.Following(-1, +1), Play);
}

void TPlaylistControl::OpenFolder(const QString& Folder) {
    const QStringList Songs = SongsInFolder(Folder);
    if (Songs.isEmpty()) {
        QMessageBox::information(FWindow, QStringLiteral("Ruvo"),
                                 QStringLiteral("No MIDI files in \"%1\".").arg(Folder));
        return;
    }
    // The playlist is cleared first, so that Next, Previous and the end of the song no longer act
    // on an earlier list.
    if (Songs.size() == 1) {
        // One song opens as File > Open opens it, a failure told as it tells one.
        Clear();
        const QString Path = Songs.constFirst();
        const std::string Problem = FHooks.Open(Path);
        if (!Problem.empty())
            QMessageBox::critical(
                FWindow, QStringLiteral("Ruvo"),
                QString::fromStdString(OpenErrorMessage(
                    Path.toStdString(), QFileInfo(Path).fileName().toStdString(), Problem)));
        return;
    }
    SetSongs(Songs);
}

// Tries Index, then the songs Following gives, until one opens. An index outside the list, or a
// list that is not active, is ignored.
void TPlaylistControl::OpenAt(int32_t Index, bool Play) {
    if (!FList.Active() || Index < 0 || size_t(Index) >= FList.Songs().size()) return;
    // Each song that fails is marked, so this ends once round the list.
    for (int32_t I = Index; I >= 0; I = FList.Following(I, +1)) {
        const std::string Problem =
            FHooks.Open(QString::fromStdString(FList.Songs()[size_t(I)].Path));
        if (Problem.empty()) {
            // The list and the panel are brought up to date before Play starts the song. The
            // length from the open also fills in files that ScanOne left out for their size.
            FList.SetCurrent(I);
            FList.SetLength(I, FHooks.Length());
            Changed();
            if (Play) FHooks.Play();
            return;
        }
        FList.MarkBroken(I, Problem);
        Changed();
    }
    // Reached when nothing opened from Index on. Songs before Index may still be untried and
    // without a problem; in that case no message appears.
    bool AnyOpens = false;
    for (const TPlaylist::TSong& S : FList.Songs()) AnyOpens = AnyOpens || S.Problem.empty();
    if (!AnyOpens) {
        // One message for the whole list; each song's reason is in the panel.
        QMessageBox::warning(FWindow, QStringLiteral("Ruvo"),
                             QStringLiteral("None of the songs of the playlist can be opened "
                                            "(View ▸ Playlist shows why)."));
    }
}

void TPlaylistControl::SongEnded() {
    if (!FList.Active()) return;
    // The next song is chosen now but opened later. A negative result means that the list is over
    // and nothing more is opened. OpenAt checks the index again against the list as it is by then.
    const int32_t Next = FList.Following(FList.Current(), +1);
    // After the tick that ended the song has returned.
    if (Next >= 0) QTimer::singleShot(0, this, [this, Next] { OpenAt(Next, true); });
}

void TPlaylistControl::Next() {
    Step(+1);
}

void TPlaylistControl::Previous() {
    Step(-1);
}

void TPlaylistControl::Step(int Direction) {
    if (!FList.Active()) return;
    const int32_t To = FList.Following(FList.Current(), Direction);
    // Playing is asked before the open, so a step during playback goes on playing and a step while
    // stopped only opens the song.
    if (To >= 0) OpenAt(To, FHooks.Playing());
}

// The panel does not watch the list. This must follow each change to the songs, the current one, a
// length or a problem, or the old rows stay on show.
void TPlaylistControl::Changed() {
    for (QAction* Item : {NextItem, PreviousItem}) Item->setEnabled(FList.Active());
    FPanel->Show(FList);
}

// Handles at most one file per tick. It first passes songs whose length or problem is already
// known, for instance from being opened in the meantime.
void TPlaylistControl::ScanOne() {
    const auto& Songs = FList.Songs();
    while (FScanned < int32_t(Songs.size()) &&
           (Songs[size_t(FScanned)].LengthMs >= 0 || !Songs[size_t(FScanned)].Problem.empty()))
        ++FScanned;
    if (FScanned >= int32_t(Songs.size())) {
        FScan->stop();
        return;
    }
    // Moves on before the early returns below, so a file that is too large or gives no time is not
    // tried again on each tick. Such a song keeps its negative length, which the panel shows as
    // blank.
    const int32_t I = FScanned++;
    const std::string& Path = Songs[size_t(I)].Path;
    if (QFileInfo(QString::fromStdString(Path)).size() >= kScanAtMostBytes) return;
    try {
        TMidiFile File;
        File.SetFilename(Path);
        File.LoadFile();
        // A file that gives no time is left to its open to report.
        if (!File.Division().GivesTime()) return;
        const long double EndMs = BuildEventSchedule(File, 1000).EndMs;
        // Limits the value before the cast, since converting one beyond INT32_MAX to int32_t is
        // undefined. 83,400.6 ms becomes 83,401.
        FList.SetLength(I, int32_t(std::min<long double>(INT32_MAX, std::nearbyint(EndMs))));
    } catch (const std::exception& Error) {
        // A file that cannot be read is marked here, ahead of its turn, and the exception does not
        // escape into the event loop.
        FList.MarkBroken(I, Error.what());
    }
    Changed();
}
