/*
 * Builds a fixed-size dialog by hand: the constructor places each widget at set coordinates and
 * connects the two that react. The address label's signal leads to wwwClick and the button's to
 * OKButtonClick, both through Guarded, so an exception in either ends in a message box and does
 * not travel back through Qt's event loop. Widgets are freed by their Qt parents, so nothing here
 * deletes them.
 */
#include "app/AssetPath.h"
#include "app/About.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "app/ClickableLabel.h"
#include "app/ErrorGuard.h"
#include "app/JpegImage.h"

#ifndef RUVO_WEB_ADDRESS
#define RUVO_WEB_ADDRESS "https://ruvo.example.org/"
#endif

TAboutBox::TAboutBox(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(298, 213);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The panel leaves an 8-pixel margin on both sides: 8 + 282 + 8 = 298, the width of the
    // dialog.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 282, 161);
    // Raised inner bevel inside a lowered outer one.
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    // Created before the labels, its siblings in Panel1, so it stacks beneath them and cannot
    // cover them or take their clicks.
    auto* Inner = new QFrame(Panel1);
    Inner->setGeometry(1, 1, 280, 159);
    Inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Inner->setLineWidth(1);

    Picture = new QLabel(Panel1);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setGeometry(12, 8, 257, 89);
    Picture->setScaledContents(true);
    // When the picture is missing or unreadable, LoadJpegImage gives a null image and the label
    // just stays empty.
    Picture->setPixmap(QPixmap::fromImage(
        LoadJpegImage(AssetPath(QStringLiteral("about.jpg")))));

    Created = new QLabel(QStringLiteral("Written by the Ruvo developers"), Panel1);
    Created->setObjectName(QStringLiteral("Created"));
    Created->setGeometry(12, 100, 257, 16);

    Version = new QLabel(QStringLiteral("Version : 1.0 r, 2001"), Panel1);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setGeometry(12, 118, 257, 16);

    www = new TClickableLabel(QStringLiteral(RUVO_WEB_ADDRESS), Panel1);
    www->setObjectName(QStringLiteral("www"));
    www->setGeometry(12, 136, 257, 20);
    www->setWordWrap(true);
    www->setCursor(Qt::PointingHandCursor);
    QFont LinkFont = www->font();
    LinkFont.setUnderline(true);
    www->setFont(LinkFont);
    QPalette LinkColours = www->palette();
    LinkColours.setColor(QPalette::WindowText, Qt::blue);
    www->setPalette(LinkColours);
    connect(www, &TClickableLabel::Clicked, this,
            [this] { Guarded(this, [this] { wwwClick(); }); });

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 178, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { OKButtonClick(); }); });
}

void TAboutBox::OKButtonClick() {
    accept();
}

void TAboutBox::wwwClick() {
    // The label's text serves as the address too, so changing what www shows changes what opens.
    QApplication::beep();
    // Whether the desktop could open the page is not our concern.
    QDesktopServices::openUrl(QUrl(www->text()));
}
