#pragma once

#include <stdexcept>
#include <string>

// A video export that cannot go on; the message is for the user and names the file.
class EVideoExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
