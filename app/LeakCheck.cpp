/*
 * Forwards to LeakSanitizer when __SANITIZE_ADDRESS__ is defined; otherwise does nothing.
 */
#include "app/LeakCheck.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

void CheckLeaksNow() {
    __lsan_do_leak_check();
}
#else
void CheckLeaksNow() {}
#endif
