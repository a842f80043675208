/*
 * Lists the song's lanes and turns clicks on their Mute and Solo boxes into a filter for the
 * sequencer. NewSong resets everything and keeps the lane reader in FPending until the panel is
 * visible; FillRows then reads the lanes and builds the rows. BoxChanged updates the shared
 * FSwitches first and derives the sequencer's filter from them.
 */
#include "app/TracksPanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "control/Sequencer.h"
#include "schedule/EventSchedule.h"
#include "timeline/LaneSwitches.h"
#include "timeline/SongLanes.h"

namespace {

QTableWidgetItem* Box() {
    auto* Item = new QTableWidgetItem;
    Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    Item->setCheckState(Qt::Unchecked);
    return Item;
}

QTableWidgetItem* Text(const QString& Value) {
    auto* Item = new QTableWidgetItem(Value);
    Item->setFlags(Qt::ItemIsEnabled);
    return Item;
}

}  // namespace

TTracksPanel::TTracksPanel(QWidget* Window, QMenu& ViewMenu, TLaneSwitches& Switches,
                           TSequencer& Sequencer, const TMidiFile& Song)
    : QWidget(Window, Qt::Tool),
      FSwitches(Switches),
      FSequencer(Sequencer),
      FSong(Song),
      FRows(new QTableWidget(0, ColumnCount, this)) {
    setObjectName(QStringLiteral("TracksPanel"));
    setWindowTitle(QStringLiteral("Tracks"));
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(FRows);
    FRows->setObjectName(QStringLiteral("TracksRows"));
    FRows->setHorizontalHeaderLabels({QStringLiteral("Mute"), QStringLiteral("Solo"),
                                      QStringLiteral("Track"), QStringLiteral("Instrument"),
                                      QStringLiteral("Channel"), QStringLiteral("Notes")});
    FRows->verticalHeader()->hide();
    FRows->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    FRows->setSelectionMode(QAbstractItemView::NoSelection);
    connect(FRows, &QTableWidget::itemChanged, this, &TTracksPanel::BoxChanged);
    resize(560, 300);

    FItem = ViewMenu.addAction(QStringLiteral("Tracks"));
    FItem->setObjectName(QStringLiteral("Tracks1"));
    FItem->setCheckable(true);
    connect(FItem, &QAction::toggled, this, &QWidget::setVisible);
}

void TTracksPanel::NewSong(std::function<std::vector<TLaneInfo>()> Lanes) {
    // The reader may run much later, when the panel is first shown, so whatever it refers to must
    // live until then or until the next NewSong.
    FPending = std::move(Lanes);
    FLanes.clear();
    FEventLanes.reset();
    FSwitches.Clear();
    FSequencer.SetLaneFilter(nullptr);
    FillRows();
}

void TTracksPanel::showEvent(QShowEvent* Event) {
    // Qt already counts the widget as visible here, so FillRows can read pending lanes.
    FillRows();
    QWidget::showEvent(Event);
}

void TTracksPanel::FillRows() {
    // The exchange empties FPending, so a song's lanes are read once, however often the panel is
    // shown.
    if (FPending && isVisible()) FLanes = std::exchange(FPending, nullptr)();
    if (FPending) return;
    // Placing items makes the table emit itemChanged, which BoxChanged would take for a click.
    const QSignalBlocker Quiet(FRows);
    FRows->setRowCount(int(FLanes.size()));
    for (int R = 0; R < int(FLanes.size()); ++R) {
        const TLaneInfo& L = FLanes[size_t(R)];
        QStringList Numbers;
        for (const int C : L.Channels) Numbers << QString::number(C);
        FRows->setItem(R, Mute, Box());
        FRows->setItem(R, Solo, Box());
        FRows->setItem(R, Name, Text(QString::fromStdString(L.Name)));
        FRows->setItem(R, Instrument, Text(QString::fromStdString(L.Instrument)));
        FRows->setItem(R, Channels, Text(Numbers.join(QStringLiteral(", "))));
        FRows->setItem(R, Notes, Text(QString::number(L.Notes)));
    }
    FRows->resizeColumnsToContents();
}

void TTracksPanel::BoxChanged(QTableWidgetItem* Box) {
    const int R = Box->row();
    // FLanes is empty while a new song's lanes are unread, though the hidden table may still hold
    // the old rows; the range test covers that.
    if (R < 0 || R >= int(FLanes.size()) || (Box->column() != Mute && Box->column() != Solo))
        return;
    const bool On = Box->checkState() == Qt::Checked;
    const int32_t Lane = FLanes[size_t(R)].Lane;
    // A copy from before the change, because the channels to release are worked out from both
    // states.
    const TLaneSwitches Before = FSwitches;
    if (Box->column() == Mute)
        FSwitches.SetMute(Lane, On);
    else
        FSwitches.SetSolo(Lane, On);
    const std::array<bool, 16> Release = ChannelsToRelease(FLanes, Before, FSwitches);
    if (FSwitches.AllOn()) {
        FSequencer.SetLaneFilter(nullptr);
        return;
    }
    // Made once per song and shared by its later filters; NewSong drops it.
    if (!FEventLanes)
        FEventLanes = std::make_shared<const std::vector<uint16_t>>(ScheduleLanes(FSong));
    // A new filter for each change, so that the one already handed to the sequencer is not
    // altered.
    auto Filter = std::make_shared<TLaneFilter>();
    Filter->EventLanes = FEventLanes;
    Filter->Switches = FSwitches;
    Filter->Release = Release;
    FSequencer.SetLaneFilter(std::move(Filter));
}

void TTracksPanel::closeEvent(QCloseEvent* Event) {
    // Unchecking the item emits toggled, which hides the panel and keeps the menu in step with it.
    FItem->setChecked(false);
    QWidget::closeEvent(Event);
}
