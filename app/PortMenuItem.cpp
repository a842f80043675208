/*
 * Builds one checkable port item and routes the error text of its selection into the common error
 * display.
 */
#include "app/PortMenuItem.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "app/ErrorGuard.h"
#include "devices/MidiDeviceError.h"

QAction* AddPortMenuItem(QMenu* Menu, QActionGroup* Group, const QString& Caption, bool Checked,
                         QWidget* Window, std::function<QString()> Select) {
    QAction* Item = Menu->addAction(Caption);
    Item->setCheckable(true);
    Item->setChecked(Checked);
    Group->addAction(Item);
    QObject::connect(Item, &QAction::triggered, Menu, [Window, Select = std::move(Select)] {
        Guarded(Window, [&Select] {
            const QString Error = Select();
            // Guarded deals in exceptions, so the returned text is thrown to reach it; an empty
            // text means success.
            if (!Error.isEmpty()) throw EMidiDeviceError(Error.toStdString());
        });
    });
    return Item;
}
