#pragma once

#include "export/VideoExport.h"

// ruvo-render --video: runs the export, shows its progress on standard error when that is a
// terminal, prints the result; returns the exit status (0 done, 2 failed, 3 interrupted).
int RunVideoExport(const TVideoExportOptions& Options);
