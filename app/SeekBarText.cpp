#include "app/SeekBarText.h"

#include <algorithm>

namespace {

// Negative times count as 0. With hours, 3723000 ms is 3723 s and gives "1:02:03"; without, 83000
// ms gives "1:23".
QString Clock(int32_t Ms, bool WithHours) {
    const int32_t Seconds = std::max(Ms, 0) / 1000;
    const QString MinutesSeconds = QStringLiteral("%1:%2")
                                       .arg(WithHours ? Seconds / 60 % 60 : Seconds / 60,
                                            WithHours ? 2 : 1, 10, QLatin1Char('0'))
                                       .arg(Seconds % 60, 2, 10, QLatin1Char('0'));
    return WithHours ? QStringLiteral("%1:%2").arg(Seconds / 3600).arg(MinutesSeconds)
                     : MinutesSeconds;
}

}  // namespace

QString SeekBarText(int32_t ElapsedMs, int32_t LengthMs) {
    // The frame clock runs on half a second past the end so that pictures can finish; the
    // song itself is over.
    ElapsedMs = std::min(ElapsedMs, LengthMs);
    const bool WithHours = LengthMs >= 3600 * 1000 || ElapsedMs >= 3600 * 1000;
    return Clock(ElapsedMs, WithHours) + QStringLiteral(" / ") + Clock(LengthMs, WithHours);
}
