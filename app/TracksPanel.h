#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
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
    TTracksPanel(QWidget* Window, QMenu& ViewMenu, TLaneSwitches& Switches, TSequencer& Sequencer,
                 const TMidiFile& Song);

    // A song was just opened (Lanes gives its lanes), or an open failed (Lanes empty): every
    // lane sounds again. The lanes are read only once the panel shows: a huge song's take
    // some 12 ms, which an open should not wait for.
    void NewSong(std::function<std::vector<TLaneInfo>()> Lanes);
    QTableWidget* Rows() const { return FRows; }
    QAction* Item() const { return FItem; }

    enum TColumn { Mute, Solo, Name, Instrument, Channels, Notes, ColumnCount };

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void BoxChanged(QTableWidgetItem* Box);
    void FillRows();

    TLaneSwitches& FSwitches;
    TSequencer& FSequencer;
    const TMidiFile& FSong;
    QAction* FItem;
    QTableWidget* FRows;
    std::function<std::vector<TLaneInfo>()> FPending;  // lanes not read yet
    std::vector<TLaneInfo> FLanes;
    // The lane of every scheduled event, made on the first change of a song.
    std::shared_ptr<const std::vector<uint16_t>> FEventLanes;
};
