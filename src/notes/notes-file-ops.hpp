#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

namespace tallyhook {

// The file operations behind the notes file: each returns whether it worked
// and leaves the file whole when it did not; then `error`, when given, has
// the reason as Qt words it.

// Through a temporary file and a rename, then the folder is synced.
bool writeNotesAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// In place, for folders that allow writing a file but not creating one; the
// previous bytes and time are put back when the new ones do not fit.
bool writeNotesDirectly(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Copies a hand-edited notes file aside under a free name ("… (hand edit
// HH-mm-ss).txt", with a counter for more edits in the same second). Returns
// the copy's file name, or an empty text when no copy could be made.
QString keepHandEditAside(const QFileInfo &notes, QString *error = nullptr);

} // namespace tallyhook
