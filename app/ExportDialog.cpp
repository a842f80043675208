/*
 * Builds Qt's own save dialog, adds two rows for size and frame rate, and presets everything from
 * the stored settings. The constructor only reads those settings; Ask runs the dialog and, once it
 * is accepted, fills the choice and writes them back for the next export.
 */
#include "app/ExportDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QSettings>

#include "app/ExportChoices.h"

namespace {

// These texts are shown and also compared in SuffixOf, so both uses must share the constants.
const QString kMp4Filter = QStringLiteral("MP4 video (*.mp4)");
const QString kWebMFilter = QStringLiteral("WebM video (*.webm)");

// QSettings cannot be copied; returning it by value works because the object is built directly in
// the caller's variable.
QSettings Store() {
    return QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo"));
}

QString SuffixOf(const QString& Filter) {
    return Filter == kWebMFilter ? QStringLiteral("webm") : QStringLiteral("mp4");
}

// A row below the dialog's own: the non-native dialog's grid has the file type's label and
// box in its last row, columns 0 and 1.
void AddRow(QFileDialog& Dialog, const QString& Caption, QComboBox* Box) {
    auto* Grid = qobject_cast<QGridLayout*>(Dialog.layout());
    if (!Grid) return;
    // Taken before anything is added, so that label and box land together in a new last row.
    const int Row = Grid->rowCount();
    auto* Label = new QLabel(Caption, &Dialog);
    Label->setBuddy(Box);
    Grid->addWidget(Label, Row, 0);
    Grid->addWidget(Box, Row, 1);
}

}  // namespace

TExportDialog::TExportDialog(QWidget* Parent, const QString& SongPath)
    : FDialog(std::make_unique<QFileDialog>(Parent, QStringLiteral("Export Video"))) {
    QFileDialog& D = *FDialog;
    D.setObjectName(QStringLiteral("ExportDialog"));
    D.setAcceptMode(QFileDialog::AcceptSave);
    // Needed before AddRow: only Qt's own dialog has a grid layout to extend.
    D.setOption(QFileDialog::DontUseNativeDialog);
    D.setNameFilters({kMp4Filter, kWebMFilter});
    const QSettings Remembered = Store();
    // A missing or unknown format falls back to MP4.
    const QString Filter =
        Remembered.value(QStringLiteral("Export/Format")).toString() == QLatin1String("webm")
            ? kWebMFilter
            : kMp4Filter;
    D.selectNameFilter(Filter);
    // Added to a name typed without a suffix: "clip" becomes "clip.webm" under the WebM filter.
    // The connection below keeps it in step when the file type changes.
    D.setDefaultSuffix(SuffixOf(Filter));
    QDialog* Self = &D;
    QObject::connect(&D, &QFileDialog::filterSelected, Self,
                     [&D](const QString& Chosen) { D.setDefaultSuffix(SuffixOf(Chosen)); });

    FSize = new QComboBox(&D);
    FSize->setObjectName(QStringLiteral("ExportSize"));
    const QString SizeKey = Remembered.value(QStringLiteral("Export/Size")).toString();
    for (const TExportSize& Size : ExportSizes()) {
        FSize->addItem(QString::fromStdString(Size.Caption), QString::fromStdString(Size.Key));
        // Without a match the first item stays current, which is the view's size.
        if (QString::fromStdString(Size.Key) == SizeKey) FSize->setCurrentIndex(FSize->count() - 1);
    }
    AddRow(D, QStringLiteral("Picture size:"), FSize);

    FRate = new QComboBox(&D);
    FRate->setObjectName(QStringLiteral("ExportFrameRate"));
    // A stored rate that is no longer in the list selects nothing, which leaves the first one, 10.
    const int Rate = Remembered.value(QStringLiteral("Export/FramesPerSecond"), 10).toInt();
    for (const int Fps : ExportFrameRates()) {
        FRate->addItem(QStringLiteral("%1 frames a second").arg(Fps), Fps);
        if (Fps == Rate) FRate->setCurrentIndex(FRate->count() - 1);
    }
    AddRow(D, QStringLiteral("Frame rate:"), FRate);

    // The last export's folder while it is there, else the song's.
    const QString Last = Remembered.value(QStringLiteral("Export/Folder")).toString();
    const QFileInfo Song(SongPath);
    D.setDirectory(!Last.isEmpty() && QFileInfo(Last).isDir() ? Last : Song.absolutePath());
    // Only the last suffix is dropped: "my.song.mid" suggests "my.song.mp4".
    D.selectFile(Song.completeBaseName() + QLatin1Char('.') + SuffixOf(Filter));
}

// Defined here because the unique_ptr needs the complete QFileDialog to delete it; the header only
// declares that class. The combo boxes are its children and go with it.
TExportDialog::~TExportDialog() = default;

bool TExportDialog::Ask(TExportChoice& Choice) {
    // Cancelling leaves both Choice and the stored settings untouched.
    if (FDialog->exec() != QDialog::Accepted || FDialog->selectedFiles().isEmpty()) return false;
    Choice.Path = FDialog->selectedFiles().constFirst();
    // The item's data is the key; the caption is only for show and may be reworded without losing
    // the stored choice.
    Choice.SizeKey = FSize->currentData().toString();
    Choice.FramesPerSecond = FRate->currentData().toInt();
    QSettings Remembered = Store();
    Remembered.setValue(QStringLiteral("Export/Folder"), QFileInfo(Choice.Path).absolutePath());
    Remembered.setValue(QStringLiteral("Export/Size"), Choice.SizeKey);
    Remembered.setValue(QStringLiteral("Export/FramesPerSecond"), Choice.FramesPerSecond);
    // The file's own suffix decides the format, whichever file type was showing.
    Remembered.setValue(
        QStringLiteral("Export/Format"),
        QFileInfo(Choice.Path).suffix().compare(QLatin1String("webm"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("webm")
            : QStringLiteral("mp4"));
    return true;
}
