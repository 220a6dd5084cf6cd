#pragma once

#include <QString>

namespace tallyhook {

// A path as a word-wrapped label shows it: it may break after a folder
// separator, never at a blank inside a name. Zero-width spaces after the
// separators and no-break spaces for the blanks; it reads the same.
QString breakablePath(const QString &nativePath);

// The path as it was, from what breakablePath made of it.
QString unbrokenPath(const QString &shown);

} // namespace tallyhook
