#pragma once

#include <QString>

namespace tallyhook {

// A clip file's name holds at most this many bytes in UTF-8.
const int clipFileNameBytes = 120;

// `name` ("rec Clip 3 boss.mkv") with " (2)" before its extension for
// `number` 2, the part before the extension shortened to stay within
// clipFileNameBytes. `number` 1 gives the name as it is.
QString numberedClipFileName(const QString &name, int number);

} // namespace tallyhook
