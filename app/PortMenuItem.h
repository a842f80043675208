#pragma once

#include <QString>
#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

// Adds a checkable item to a menu of MIDI ports (one checked at a time, through Group).
// Triggering it runs Select; an error text it returns is shown as any command's error is.
QAction* AddPortMenuItem(QMenu* Menu, QActionGroup* Group, const QString& Caption, bool Checked,
                         QWidget* Window, std::function<QString()> Select);
