/*
 * Replaces libjack's process-wide error and info printers, once, with a function that discards the
 * text.
 */
#include "audio/JackQuiet.h"

#include <jack/jack.h>

#include <mutex>

namespace {

void Quiet(const char*) {}

}  // namespace

void QuietJack() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        jack_set_error_function(Quiet);
        jack_set_info_function(Quiet);
    });
}
