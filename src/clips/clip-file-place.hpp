#pragma once

#include <QString>

namespace tallyhook {

// Where a clip is written until it is whole: ".<name>.<random>.part" in
// `folder`, hidden and never taken for a finished clip.
QString partFilePath(const QString &folder, const QString &name);

// Renames `partPath` to `folder`/`name`, or when that is taken to the first
// free of "name (2)", "name (3)", ...: an existing file is never replaced,
// also when another program takes the name meanwhile. Gives the path it got,
// or an empty string with the errno in *error.
QString placeClipFile(const QString &partPath, const QString &folder, const QString &name, int *error);

} // namespace tallyhook
