#pragma once

#include "export/export-result.hpp"

#include <QStringList>

namespace tallyhook {

// An export's report as English lines, as the command line prints them:
// first why it failed (when it did, a sentence with its full stop), then the
// markers left out ("Left out 3 markers: its end is unknown (Clip 2, Clip 5);
// ..."), then one line per note; these have no full stop. Empty when there
// is nothing to say.
QStringList englishExportReport(const ExportResult &result);

} // namespace tallyhook
