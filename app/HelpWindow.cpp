#include "app/HelpWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <stdexcept>

THelpWindow::THelpWindow(QWidget* Parent) : QWidget(Parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Ruvo Help"));
    resize(560, 480);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->setOpenExternalLinks(true);
    Layout->addWidget(Browser);
}

void THelpWindow::keyPressEvent(QKeyEvent* Event) {
    // The browser leaves Esc unused, so it comes here.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(Event);
}

void THelpWindow::ShowContents(const QString& HelpFile) {
    QFile File(HelpFile);
    if (!File.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open the help file " + HelpFile.toStdString());
    // Rh.hlp is HTML in spite of its name; set it as HTML so the extension does not matter.
    Browser->setSearchPaths({QFileInfo(HelpFile).absolutePath()});
    Browser->setHtml(QString::fromUtf8(File.readAll()));
    show();
    raise();
    activateWindow();
}
