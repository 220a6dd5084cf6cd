#pragma once

#include "export/export-result.hpp"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tallyhook {

struct ExportTarget {
	QString path;
	QByteArray bytes; // UTF-8
};

// Where the files of an export go when one alone would go to `path`
// ("<folder>/<name>.<extension>"): each at "<folder>/<name><its suffix>.<extension>",
// so "cut.edl" gives "cut.edl" and "cut markers.edl", or "cut 1.edl", ...
QList<ExportTarget> exportTargets(const QString &path, const ExportResult &result);

// Writes every target or none: each into a temporary file beside it first,
// then all renamed into place. When a rename fails the files already renamed
// get their earlier contents back (or are removed when there was none).
// Gives false with the path that could not be written.
bool writeExportFiles(const QList<ExportTarget> &targets, QString *failedPath);

} // namespace tallyhook
