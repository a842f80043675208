/*
 * Converts exceptions into message boxes; Guarded catches everything and hands the current
 * exception to ShowException.
 */
#include "app/ErrorGuard.h"

#include <QMessageBox>
#include <QString>

void ShowException(QWidget* Parent, std::exception_ptr Error) {
    QString Message = QStringLiteral("Unknown error");
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr; a null pointer shows
        // nothing.
        if (Error) std::rethrow_exception(Error);
        return;
    } catch (const std::exception& Caught) {
        Message = QString::fromUtf8(Caught.what());
    } catch (...) {
    }
    QMessageBox::critical(Parent, QStringLiteral("Ruvo"), Message);
}

void Guarded(QWidget* Parent, const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (...) {
        ShowException(Parent, std::current_exception());
    }
}
