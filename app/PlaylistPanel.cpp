#include "app/PlaylistPanel.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/SeekBarText.h"
#include "control/Playlist.h"

TPlaylistPanel::TPlaylistPanel(QWidget* Window)
    : QWidget(Window, Qt::Tool), FRows(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("PlaylistPanel"));
    setWindowTitle(QStringLiteral("Playlist"));
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(FRows);
    FRows->setObjectName(QStringLiteral("PlaylistRows"));
    FRows->setColumnCount(2);
    FRows->setHeaderLabels({QStringLiteral("Song"), QStringLiteral("Length")});
    FRows->setRootIsDecorated(false);
    // The song column takes the spare width. Qt would otherwise stretch the last section, so that
    // is switched off to keep the length column at its own size.
    FRows->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FRows->header()->setStretchLastSection(false);
    connect(FRows, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item) {
        emit PlayRequested(FRows->indexOfTopLevelItem(Item));
    });
    resize(360, 300);
}

// Adds or removes only the difference in rows and rewrites the text of all of them. Rows that stay
// are not rebuilt, which matters because a running length scan calls this again and again.
void TPlaylistPanel::Show(const TPlaylist& List) {
    const auto& Songs = List.Songs();
    while (FRows->topLevelItemCount() > int(Songs.size())) delete FRows->takeTopLevelItem(0);
    while (FRows->topLevelItemCount() < int(Songs.size())) new QTreeWidgetItem(FRows);
    for (int I = 0; I < int(Songs.size()); ++I) {
        const TPlaylist::TSong& S = Songs[size_t(I)];
        QTreeWidgetItem* Row = FRows->topLevelItem(I);
        const bool Current = I == List.Current();
        const QString Name = QFileInfo(QString::fromStdString(S.Path)).fileName();
        Row->setText(0, (Current ? QStringLiteral("▶ ") : QStringLiteral("   ")) + Name);
        // Turns line breaks and runs of blanks into single spaces, so a long reason stays on one
        // row.
        const QString Problem = QString::fromStdString(S.Problem).simplified();
        // Only the total of SeekBarText's "elapsed / total".
        const QString Length =
            S.LengthMs < 0 ? QString() : SeekBarText(0, S.LengthMs).section(u'/', 1).trimmed();
        // The reason takes the place of the length. For 83,400 ms SeekBarText gives "0:00 / 1:23",
        // of which "1:23" is left; an unknown length stays blank.
        Row->setText(1, Problem.isEmpty() ? Length : Problem);
        Row->setToolTip(0, Problem.isEmpty() ? QString::fromStdString(S.Path) : Problem);
        Row->setToolTip(1, Problem);
        QFont Font = Row->font(0);
        // Set both ways on each pass, since a reused row may still carry the bold or struck-out
        // font of its former state.
        Font.setBold(Current);
        Font.setStrikeOut(!Problem.isEmpty());
        for (int C = 0; C < 2; ++C) {
            Row->setFont(C, Font);
            Row->setForeground(C, Problem.isEmpty() ? palette().text() : QBrush(Qt::gray));
        }
    }
}

void TPlaylistPanel::closeEvent(QCloseEvent* Event) {
    // Lets the menu item uncheck itself, which hiding the panel from the menu does not need: that
    // sends no close event.
    emit Closed();
    QWidget::closeEvent(Event);
}
