/*
 * Under AddressSanitizer, goes through the loaded libraries and reopens those with "_dri.so" in
 * their path, marking them as not to be unloaded.
 */
#include "app/GLDriverPin.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>

void KeepGLDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* Info, size_t, void*) {
            // RTLD_NOLOAD keeps this from loading anything new, and RTLD_NODELETE makes the
            // library outlast its last dlclose.
            if (Info->dlpi_name && std::strstr(Info->dlpi_name, "_dri.so"))
                dlopen(Info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void KeepGLDriverLoaded() {}
#endif
