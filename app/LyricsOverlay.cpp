/*
 * Draws the current lyric line and the next one in a strip along the bottom of the view. A timer
 * calls Follow, which asks for the song's position, works out the view of the lyrics for it and
 * repaints when that differs from FShown. paintEvent draws from FShown, FLines and FLyrics, so
 * these three must always belong to the same song.
 */
#include "app/LyricsOverlay.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace {

// A syllable lights within this of its time: well under what the eye takes as late.
constexpr int kFollowMs = 40;

// From and To count syllables from the start of the line, and To is exclusive. For a line with
// First 10 and Last 14, 0 to 2 joins syllables 10 and 11.
QString LineText(const TLyrics& Lyrics, const TLyricLine& Line, size_t From, size_t To) {
    std::string Text;
    for (size_t I = Line.First + From; I < Line.First + To && I < Line.Last; ++I)
        Text += Lyrics[I].Text;
    return QString::fromStdString(Text);
}

}  // namespace

TLyricsOverlay::TLyricsOverlay(QWidget* View, QMenu& ViewMenu, std::function<int32_t()> Position)
    : QWidget(View), FPosition(std::move(Position)), FFollow(new QTimer(this)) {
    setObjectName(QStringLiteral("LyricsOverlay"));
    // Clicks and drops go to the view beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FItem = ViewMenu.addAction(QStringLiteral("Lyrics"));
    FItem->setObjectName(QStringLiteral("Lyrics1"));
    FItem->setCheckable(true);
    FItem->setChecked(true);
    FItem->setEnabled(false);
    connect(FItem, &QAction::toggled, this, [this] { Follow(); });
    FFollow->setInterval(kFollowMs);
    connect(FFollow, &QTimer::timeout, this, [this] { Follow(); });
    View->installEventFilter(this);
    Place();
    hide();
}

void TLyricsOverlay::SetLyrics(TLyrics Lyrics) {
    FLyrics = std::move(Lyrics);
    FLines = LyricLines(FLyrics);
    FItem->setEnabled(!FLyrics.empty());
    // The old view's line number refers to lines just replaced, so it is dropped before anything
    // can paint.
    FShown = {};
    Follow();
}

void TLyricsOverlay::Follow() {
    const bool Wanted = FItem->isChecked() && !FLyrics.empty();
    setVisible(Wanted);
    if (!Wanted) {
        FFollow->stop();
        return;
    }
    if (!FFollow->isActive()) FFollow->start();
    raise();
    const TLyricView Now = LyricViewAt(FLyrics, FLines, FPosition());
    // The timer fires about 25 times a second, and most ticks fall within the same syllable.
    if (Now == FShown) return;
    FShown = Now;
    update();
}

void TLyricsOverlay::Place() {
    const QWidget* View = parentWidget();
    // A sixth of the view, but at least 48 pixels: a height of 480 gives 80, and 240 gives 48
    // instead of 40.
    const int Height = std::max(48, View->height() / 6);
    setGeometry(0, View->height() - Height, View->width(), Height);
}

bool TLyricsOverlay::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == parentWidget() && Event->type() == QEvent::Resize) Place();
    return QWidget::eventFilter(Watched, Event);
}

void TLyricsOverlay::paintEvent(QPaintEvent*) {
    if (FShown.Line < 0) return;
    QPainter P(this);
    P.fillRect(rect(), QColor(0, 0, 0, 150));
    QFont Font(QStringLiteral("Sans Serif"));
    Font.setPixelSize(std::max(12, height() * 2 / 7));
    Font.setBold(true);
    P.setFont(Font);
    const QFontMetrics Metrics(Font);
    // The strip has two equal rows, the current line above and the next below.
    const int Row = height() / 2;

    const TLyricLine& Line = FLines[size_t(FShown.Line)];
    const QString Sung = LineText(FLyrics, Line, 0, FShown.Sung);
    const QString Rest = LineText(FLyrics, Line, FShown.Sung, Line.Last - Line.First);
    // Measured over the whole line, so the words stay put while the colour moves through them.
    const int X = (width() - Metrics.horizontalAdvance(Sung + Rest)) / 2;
    // Centres the text in the upper row: with a row of 40, ascent 20 and descent 5, the baseline
    // is at 27.
    const int Base = (Row + Metrics.ascent() - Metrics.descent()) / 2;
    P.setPen(QColor(255, 210, 0));
    P.drawText(X, Base, Sung);
    P.setPen(Qt::white);
    P.drawText(X + Metrics.horizontalAdvance(Sung), Base, Rest);

    if (FShown.ShowNext) {
        // Relies on ShowNext being set only when a further line exists.
        const TLyricLine& Next = FLines[size_t(FShown.Line) + 1];
        const QString Text = LineText(FLyrics, Next, 0, Next.Last - Next.First);
        P.setPen(QColor(170, 170, 170));
        P.drawText(QRect(0, Row, width(), Row), Qt::AlignCenter, Text);
    }
}
