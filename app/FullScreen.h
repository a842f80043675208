#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QShortcut;
class QTimer;
class QWidget;

// View ▸ Full Screen (F11): toggles the window between full screen and its size before; Esc
// also leaves full screen. The window's own resize handling keeps the picture's framing. While
// full screen the window-size items are disabled (they resize a window) and the mouse pointer
// hides after a while without movement.
class TFullScreen : public QObject {
    Q_OBJECT

public:
    static constexpr int PointerHideMs = 2000;

    TFullScreen(QWidget* Window, QMenu* Menu, QList<QAction*> WindowSizeItems);

    void SetFullScreen(bool On);
    bool PointerHidden() const;

    QAction* Item = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Follows the window's state, whoever changed it (the menu, Esc or the window manager).
    void Follow();

    QWidget* FWindow;
    QList<QAction*> FWindowSizeItems;
    QShortcut* FEscape;
    QTimer* FPointerTimer;
    bool FFollowing = false;  // full screen as last seen
};
