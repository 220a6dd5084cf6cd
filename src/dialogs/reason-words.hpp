#pragma once

#include <QString>

namespace tallyhook {

// A reason from the notes file in the user's language; one written by hand
// is shown as it stands.
QString reasonWords(const QString &fileReason);

} // namespace tallyhook
