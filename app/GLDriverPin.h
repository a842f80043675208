#pragma once

// The GL driver is unloaded when the display connection closes at exit, after which the leak
// checker can no longer name it, and the suppressions for the driver's own leftovers miss.
// In builds with AddressSanitizer this keeps the loaded driver in memory; elsewhere it does
// nothing. Call it while a GL context exists (e.g. just before the event loop ends).
void KeepGLDriverLoaded();
