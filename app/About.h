#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class TClickableLabel;

// The About box: picture, credits, version and the product's web address.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* Parent = nullptr);

    QFrame* Panel1;
    QLabel* Picture;
    QLabel* Created;
    QLabel* Version;
    TClickableLabel* www;
    QPushButton* OKButton;

    void OKButtonClick();
    void wwwClick();
};
