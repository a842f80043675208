/*
 * Turns an escaped exception into a message box and a returned text; Guarded catches it and hands
 * it to ShowException, which also takes errors kept from elsewhere.
 */
#include "app/ErrorGuard.h"

#include <QMessageBox>
#include <QString>

QString ShowException(QWidget* Parent, std::exception_ptr Error, const TTellError& Tell) {
    QString Message = QStringLiteral("Unknown error");
    try {
        // Rethrowing gives access to what(); a null pointer returns before Tell and the box.
        if (Error) std::rethrow_exception(Error);
        return {};
    } catch (const std::exception& Caught) {
        Message = QString::fromUtf8(Caught.what());
    } catch (...) {
    }
    if (Tell) Tell(Message);
    QMessageBox::critical(Parent, QStringLiteral("Ruvo"), Message);
    return Message;
}

QString Guarded(QWidget* Parent, const std::function<void()>& Handler, const TTellError& Tell) {
    try {
        Handler();
    } catch (...) {
        return ShowException(Parent, std::current_exception(), Tell);
    }
    return {};
}
