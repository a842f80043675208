#pragma once

#include <exception>
#include <functional>

#include <QString>

class QWidget;

// Runs a handler; an exception that escapes it ends the handler there, its message is shown
// in a message box titled "Ruvo", and the program carries on. Returns the message once the box
// is closed, or an empty string when the handler ended normally. Tell, when given, gets the
// message just before the box shows.
using TTellError = std::function<void(const QString& Message)>;
QString Guarded(QWidget* Parent, const std::function<void()>& Handler, const TTellError& Tell = {});

// Shows an error that was caught elsewhere (e.g. one that ended the timer's ticks) the way
// Guarded does, and returns its message.
QString ShowException(QWidget* Parent, std::exception_ptr Error, const TTellError& Tell = {});
