#pragma once

#include <QWidget>
#include <cstdint>

class QTreeWidget;
class TPlaylist;

// View > Playlist: a small window beside the main one listing the songs with their lengths,
// the current one marked, a song that cannot be opened with its reason. A double click asks
// for a song to be played.
class TPlaylistPanel : public QWidget {
    Q_OBJECT

public:
    explicit TPlaylistPanel(QWidget* Window);
    void Show(const TPlaylist& List);
    QTreeWidget* Rows() const { return FRows; }

signals:
    void PlayRequested(int32_t Index);
    void Closed();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    QTreeWidget* FRows;
};
