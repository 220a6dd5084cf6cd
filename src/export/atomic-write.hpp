#pragma once

#include <QByteArray>
#include <QString>

// Writes the whole file or nothing: a new file beside the target takes the
// place of the old one only once all bytes are on disk. On failure the old
// file is untouched and *error (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
