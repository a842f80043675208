#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "timeline/SongLanes.h"

class QAction;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
class TLaneSwitches;
class TMidiFile;
class TSequencer;

// View > Tracks: a small window beside the main one with a row per lane of the song (name,
// instrument, channels, notes) and its Mute and Solo boxes. A change applies at once: to the
// sequencer playing (built-in or a MIDI port) and to the pictures, through Switches, which the
// frame clock's stage reads. A new song starts with every lane on.
class TTracksPanel : public QWidget {
    Q_OBJECT

public:
    TTracksPanel(QWidget* Window, QMenu& ViewMenu, TLaneSwitches& Switches,
                 TSequencer& Sequencer, const TMidiFile& Song);

    // The lanes of the song just opened in the sequencer.
    void ShowSong(std::vector<TLaneInfo> Lanes);
    QTableWidget* Rows() const { return FRows; }
    QAction* Item() const { return FItem; }

    enum TColumn { Mute, Solo, Name, Instrument, Channels, Notes, ColumnCount };

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void BoxChanged(QTableWidgetItem* Box);

    TLaneSwitches& FSwitches;
    TSequencer& FSequencer;
    const TMidiFile& FSong;
    QAction* FItem;
    QTableWidget* FRows;
    std::vector<TLaneInfo> FLanes;
    // The lane of every scheduled event, made on the first change of a song.
    std::shared_ptr<const std::vector<uint16_t>> FEventLanes;
};
