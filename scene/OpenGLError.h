#pragma once

#include <stdexcept>

// Failures of the 3D view's rendering context; the message is the text shown to the user.
class EOpenGLError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
