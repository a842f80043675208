#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/VideoExport.h"

// What the export dialog offers: picture sizes people use, besides the view's own, and the
// frame rates the export can write.
struct TExportSize {
    std::string Key;  // remembered under this name
    std::string Caption;
    int Width = 0, Height = 0;  // 0 x 0: the view's size
};
const std::vector<TExportSize>& ExportSizes();
const std::vector<int>& ExportFrameRates();

// The size an export of a view of ViewWidth x ViewHeight gets with the size of key Key (the
// view's own for an unknown key).
TExportSize ExportSizeFor(const std::string& Key, int ViewWidth, int ViewHeight);

// The progress dialog's line for a pass.
std::string ExportPassText(TExportPass Pass, int Number);

// Whole per cents of a pass, 0 to 100.
int ExportPercent(int64_t Done, int64_t Total);
