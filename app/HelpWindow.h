#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

// Shows the contents of the program's help file (HTML); Esc closes it.
class THelpWindow : public QWidget {
    Q_OBJECT

public:
    explicit THelpWindow(QWidget* Parent = nullptr);

    QTextBrowser* Browser;

    // Loads the file and shows its first page. Throws std::runtime_error, leaving the window
    // as it was, when the file cannot be read.
    void ShowContents(const QString& HelpFile);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};
