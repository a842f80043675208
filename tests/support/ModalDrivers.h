#pragma once

// Answer the modal windows a window test meets, as a user would, from the event loop.

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

// Answers the next open dialog the way a user does: goes to the file's folder, types its name
// and presses Return. Also tells which filters the dialog offered.
struct TDialogDriver {
    QString Path;
    QStringList Filters;
    bool Seen = false;

    void Arm(const QString& FilePath) {
        Path = FilePath;
        QTimer::singleShot(20, [this] { Poll(); });
    }
    void Poll() {
        auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!Dialog) {
            QTimer::singleShot(20, [this] { Poll(); });
            return;
        }
        Seen = true;
        Filters = Dialog->nameFilters();
        const QFileInfo File(Path);
        Dialog->setDirectory(File.absolutePath());
        auto* Name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!Name) {
            Dialog->reject();
            return;
        }
        Name->setText(File.fileName());
        QTest::keyClick(Name, Qt::Key_Return);
    }
};

// Closes the next modal message box as soon as it shows, and tells what it said.
struct TMessageBoxCatcher {
    QString Title;
    QString Text;
    bool Seen = false;

    void Arm() {
        QTimer::singleShot(20, [this] { Poll(); });
    }
    void Poll() {
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Seen = true;
            Title = Box->windowTitle();
            Text = Box->text();
            Box->done(QMessageBox::Ok);
            return;
        }
        QTimer::singleShot(20, [this] { Poll(); });
    }
};
