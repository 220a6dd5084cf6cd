#include "notes/notes-naming.hpp"

#include <QDir>
#include <QFileInfo>

namespace tallyhook {

QString notesBaseName(const Session &session)
{
	const QString stamp = session.started.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
	if (session.kind == SessionKind::Stream)
		return stamp + QStringLiteral(" stream time notes");
	if (session.recordingPath.isEmpty())
		return stamp + QStringLiteral(" time notes");
	return QFileInfo(session.recordingPath).completeBaseName() + QStringLiteral(" time notes");
}

QString freeNotesPath(const QString &folderPath, const QString &baseName)
{
	const QDir folder(folderPath);
	QString candidate = folder.filePath(baseName + QStringLiteral(".txt"));
	for (qint64 counter = 2; QFileInfo::exists(candidate); ++counter)
		candidate = folder.filePath(QStringLiteral("%1 (%2).txt").arg(baseName, QString::number(counter)));
	return candidate;
}

} // namespace tallyhook
