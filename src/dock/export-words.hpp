#pragma once

#include "export/export-formats.hpp"

#include <QString>
#include <QStringList>

namespace tallyhook {

// The export's name in the menu and in the messages.
QString exportFormatTitle(ExportFormat format);
// What an export reports, in the user's language: why it failed, what it
// left out, what it changed. The lines end without a full stop, but for the
// failure's own sentence.
QStringList exportReportWords(const ExportResult &result);
// Why a session cannot be exported ("The session has no markers.").
QString exportFailureWords(const ExportFailure &failure);
// "Left out 2 markers: its time is unknown (Mark 1, Mark 2)"
QString leftOutWords(const QList<LeftOutMarker> &leftOut);
// "Clip 2" as the user's language says it.
QString shownLabel(const QString &fileLabel);

} // namespace tallyhook
