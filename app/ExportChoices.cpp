/*
 * Holds the fixed choices of the export and the small conversions around them: key to size, pass
 * to text, counts to per cent.
 */
#include "app/ExportChoices.h"

#include <algorithm>

const std::vector<TExportSize>& ExportSizes() {
    static const std::vector<TExportSize> Sizes{
        {"view", "The view's size", 0, 0},
        {"1280x720", "1280 x 720 (HD)", 1280, 720},
        {"1920x1080", "1920 x 1080 (Full HD)", 1920, 1080},
        {"3840x2160", "3840 x 2160 (4K)", 3840, 2160},
    };
    return Sizes;
}

const std::vector<int>& ExportFrameRates() {
    static const std::vector<int> Rates{10, 30, 60};
    return Rates;
}

TExportSize ExportSizeFor(const std::string& Key, int ViewWidth, int ViewHeight) {
    // The "view" entry has width 0, so it takes the same way out as an unknown key. The first
    // entry of the list must therefore remain the view's.
    for (const TExportSize& Size : ExportSizes())
        if (Size.Key == Key && Size.Width > 0) return Size;
    TExportSize View = ExportSizes().front();
    View.Width = ViewWidth;
    View.Height = ViewHeight;
    return View;
}

std::string ExportPassText(TExportPass Pass, int Number) {
    if (Pass == TExportPass::Rendering) return "Rendering pictures and sound";
    // The first pass measures the song; any further one checks what the limiter took off.
    return Number <= 1 ? "Measuring the loudness of the sound"
                       : "Measuring the loudness again (pass " + std::to_string(Number) + ")";
}

int ExportPercent(int64_t Done, int64_t Total) {
    // An empty pass gives 0 instead of a division by zero. Otherwise 1 of 3 gives 33, and 5 of 4
    // is held at 100.
    if (Total <= 0) return 0;
    return int(std::clamp<int64_t>(Done * 100 / Total, 0, 100));
}
