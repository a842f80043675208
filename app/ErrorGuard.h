#pragma once

#include <exception>
#include <functional>

class QWidget;

// Runs a handler; an exception that escapes it ends the handler there, its message is shown
// in a message box titled "Ruvo", and the program carries on.
void Guarded(QWidget* Parent, const std::function<void()>& Handler);

// Shows an error that was caught elsewhere (e.g. one that ended the timer's ticks) the way
// Guarded does.
void ShowException(QWidget* Parent, std::exception_ptr Error);
