#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "timeline/LyricLines.h"
#include "timeline/Lyrics.h"

class QAction;
class QMenu;
class QTimer;

// The song's words over the bottom of the view: the line being sung, its sung syllables
// lit, and the next line below. View > Lyrics shows or hides them; it is on until the user
// turns it off, and does nothing for a song without words. A widget of its own above the
// view, never part of the scene.
class TLyricsOverlay : public QWidget {
    Q_OBJECT

public:
    // Position: the song's position in ms, read while words are shown.
    TLyricsOverlay(QWidget* View, QMenu& ViewMenu, std::function<int32_t()> Position);

    void SetLyrics(TLyrics Lyrics);
    const TLyrics& Lyrics() const { return FLyrics; }
    QAction* Item() const { return FItem; }
    // What is drawn now.
    const TLyricView& Shown() const { return FShown; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Follow();
    void Place();

    std::function<int32_t()> FPosition;
    QAction* FItem;
    QTimer* FFollow;
    TLyrics FLyrics;
    std::vector<TLyricLine> FLines;
    TLyricView FShown;
};
