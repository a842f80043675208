#include "app/EmptyViewHint.h"

#include <QEvent>

TEmptyViewHint::TEmptyViewHint(QWidget* View)
    : QLabel(QStringLiteral("File ▸ Open (F3) or drop a MIDI file here"), View) {
    setObjectName(QStringLiteral("EmptyViewHint"));
    setAlignment(Qt::AlignCenter);
    // Clicks and drops go to the view and the window beneath, as if the line were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette Colours = palette();
    Colours.setColor(QPalette::WindowText, QColor(110, 110, 110));
    setPalette(Colours);
    setGeometry(View->rect());
    View->installEventFilter(this);
}

bool TEmptyViewHint::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == parentWidget() && Event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QLabel::eventFilter(Watched, Event);
}
