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

} // namespace tallyhook
