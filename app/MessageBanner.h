#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QWidget;

// Where a part of the window says something short to the user without a message box: an
// unplugged MIDI port, for instance.
class TMessageBanner {
public:
    virtual ~TMessageBanner() = default;
    // Shows Message for a while.
    virtual void ShowMessage(const QString& Message) = 0;
};

// The window's banner (Panel holding Label) as such a place: the message shows for five
// seconds, then the banner goes back to what it showed, unless a command has changed it since.
class TTimedBanner : public QObject, public TMessageBanner {
    Q_OBJECT

public:
    TTimedBanner(QWidget& Panel, QLabel& Label);
    void ShowMessage(const QString& Message) override;

private:
    QWidget& FPanel;
    QLabel& FLabel;
};
