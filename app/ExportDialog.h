#pragma once

#include <QString>
#include <memory>

class QComboBox;
class QFileDialog;
class QWidget;

// The choices of File > Export Video... besides the file: size, frame rate, and the format,
// which is the dialog's file type.
struct TExportChoice {
    QString Path;
    QString SizeKey;  // of ExportSizes()
    int FramesPerSecond = 10;
};

// The save dialog of the export, with the size and frame rate beside its file type. It starts
// in the folder of the last export, else in the song's, with the choices of the last export;
// Ask remembers what was chosen.
class TExportDialog {
public:
    TExportDialog(QWidget* Parent, const QString& SongPath);
    ~TExportDialog();
    // Shows it; false when cancelled.
    bool Ask(TExportChoice& Choice);
    QFileDialog& Dialog() { return *FDialog; }

private:
    std::unique_ptr<QFileDialog> FDialog;
    QComboBox* FSize = nullptr;
    QComboBox* FRate = nullptr;
};
