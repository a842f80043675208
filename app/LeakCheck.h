#pragma once

// In AddressSanitizer builds, runs the leak check now instead of at exit. At exit the check
// races with Qt's own threads winding down, and can no longer name the GL driver (unloaded with
// the display), so the suppressions for the driver's leftovers would miss. Call it while the
// application object still exists and everything of ours is gone. Does nothing elsewhere.
void CheckLeaksNow();
