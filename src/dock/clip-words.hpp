#pragma once

#include "clips/clip-files.hpp"

#include <QString>
#include <QStringList>

namespace tallyhook {

// What a cut of clip files reports, in the user's language: how many files
// went where, where each clip really starts, and what went wrong or was left
// out. The lines end without a full stop.
QStringList clipFilesWords(const ClipFilesResult &result, const QString &folder);

} // namespace tallyhook
