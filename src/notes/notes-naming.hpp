#pragma once

#include "model/session.hpp"

#include <QString>

namespace tallyhook {

// "<recording name> time notes", "<start> time notes" or "<start> stream time notes".
QString notesBaseName(const Session &session);

// The first of "<base>.txt", "<base> (2).txt", "<base> (3).txt"… in the folder
// at which nothing exists, not even a folder.
QString freeNotesPath(const QString &folder, const QString &baseName);

} // namespace tallyhook
