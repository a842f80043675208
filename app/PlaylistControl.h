#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "control/Playlist.h"

class QAction;
class QMenu;
class QTimer;
class QWidget;
class TPlaylistPanel;

// What a failed open says, without the file's name: the reason inside an open error.
std::string ProblemOf(const std::exception& Error);

// The MIDI files of Folder, in the order people number them ("2" before "10").
QStringList SongsInFolder(const QString& Folder);

// Several songs opened together play one after another: the list, its menu items (File >
// Open Folder..., View > Playlist, Realtime > Next Song, Previous Song, Repeat All) and its
// panel. A song that cannot be opened is marked and passed over, never with a message of its
// own. The window opens and plays through the hooks.
class TPlaylistControl : public QObject {
    Q_OBJECT

public:
    struct THooks {
        // Opens a song as File/Open does; returns why it failed, or an empty string.
        std::function<std::string(const QString&)> Open;
        std::function<void()> Play;
        std::function<bool()> Playing;
        std::function<int32_t()> Length;  // of the open song
    };

    TPlaylistControl(QWidget* Window, QMenu& File, QMenu& View, QMenu& Realtime, THooks Hooks);

    // Makes a playlist of Paths and opens the first song that opens, playing it when Play.
    void SetSongs(const QStringList& Paths, bool Play = false);
    // A song opened on its own: no playlist any more.
    void Clear() { SetSongs({}); }
    void OpenFolder(const QString& Folder);
    // The frame clock has ended the current song.
    void SongEnded();
    void Next();
    void Previous();
    // Opens song Index (or the first after it that opens) and plays it when Play.
    void OpenAt(int32_t Index, bool Play);

    const TPlaylist& List() const { return FList; }
    TPlaylistPanel* Panel() const { return FPanel; }
    QAction* OpenFolderItem;
    QAction* PanelItem;
    QAction* NextItem;
    QAction* PreviousItem;
    QAction* RepeatAllItem;

private:
    void Step(int Direction);
    void Changed();
    // Reads one song's length (or its problem) in the background of the event loop.
    void ScanOne();

    QWidget* FWindow;
    THooks FHooks;
    TPlaylist FList;
    TPlaylistPanel* FPanel;
    QTimer* FScan;
    int32_t FScanned = 0;
};
