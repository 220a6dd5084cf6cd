#pragma once

#include "model/marker.hpp"

#include <QString>
#include <QtGlobal>

namespace tallyhook {

// HH:MM:SS; negative values count as 0, milliseconds are dropped.
QString formatTime(qint64 ms);
// Appends formatTime(ms) to out without a temporary string.
void appendFormattedTime(QString &out, qint64 ms);
// Appends timePointText(point) to out without a temporary string.
void appendTimePointText(QString &out, const TimePoint &point);
// formatTime with "~" for estimated and "??:??:??" for unknown points.
QString timePointText(const TimePoint &point);
// Reads H:M:S (hours up to three digits); leaves *ms untouched on failure.
bool parseTime(const QString &text, qint64 *ms);

} // namespace tallyhook
