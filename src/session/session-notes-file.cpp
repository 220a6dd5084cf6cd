#include "session/marker-session.hpp"
#include "notes/notes-writer.hpp"
#include "host/plugin-log.hpp"

#include <QDir>
#include <QFileInfo>

namespace tallyhook {

// The session decides what to write; the notes writer writes it on its own
// thread and hands back what happened, which is told and logged here.

bool MarkerSession::notesInCustomFolder() const
{
	return customFolderOn && !chosenFolder.isEmpty() &&
	       QDir::cleanPath(QFileInfo(current.notesPath).absolutePath()) ==
		       QDir::cleanPath(QFileInfo(chosenFolder).absoluteFilePath());
}

NotesWriteRequest MarkerSession::notesWriteRequest(bool evenWithoutContent) const
{
	NotesWriteRequest request;
	request.sessionId = quint64(startCount);
	request.session = current;
	request.evenWithoutContent = evenWithoutContent;
	if (notesInCustomFolder()) {
		request.customFolder = chosenFolder;
		request.fallbackFolder = defaultNotesFolder(current.recordingPath);
	}
	return request;
}

void MarkerSession::writeNotesFile(bool evenWithoutContent)
{
	if (current.notesPath.isEmpty())
		return;
	writer->write(notesWriteRequest(evenWithoutContent));
}

void MarkerSession::notesWriteFinished(const NotesWriteResult &result)
{
	const QByteArray path = result.path.toUtf8();
	const QByteArray cause = result.error.toUtf8();
	if (result.handEditNotCopied) {
		tallyhook_log(LOG_WARNING, "Could not copy the hand-edited notes file aside: %s (%s)", path.constData(),
			      cause.constData());
		emit message(
			QStringLiteral("The notes file was changed outside the panel and could not be copied aside, "
				       "so it was left as it is. The panel will try again at the next change."));
	} else if (!result.handEditCopy.isEmpty()) {
		emit message(
			QStringLiteral("The notes file was changed outside the panel. That version was kept as: %1")
				.arg(result.handEditCopy));
	} else if (result.attempted && !result.ok) {
		tallyhook_log(LOG_WARNING, "Could not write notes file: %s (%s)", path.constData(), cause.constData());
		emit message(QStringLiteral("Could not save the notes file! Check the save location."));
	}
	if (result.ok && result.leftCustomFolder)
		reportCustomFolderFallback(QFileInfo(result.path).absolutePath());

	// A result for a session that has since been replaced only informs.
	if (result.sessionId != quint64(startCount))
		return;
	const bool pathChanged = result.path != current.notesPath;
	current.notesPath = result.path;
	written = result.written;
	writtenModified = result.modified;
	writtenSize = result.size;
	if (result.firstWrite || pathChanged)
		emit locationChanged();
}

void MarkerSession::reportCustomFolderFallback(const QString &usedFolder)
{
	const QString folder = QDir::toNativeSeparators(usedFolder);
	tallyhook_log(LOG_WARNING, "Custom notes folder cannot be used, notes saved in: %s",
		      folder.toUtf8().constData());
	emit message(
		QStringLiteral("The chosen notes folder cannot be used. Notes are saved in %1 instead.").arg(folder));
}

void MarkerSession::relocateNotesFile()
{
	if (current.notesPath.isEmpty())
		return;
	// What was handed to the writer lands first, so the bookkeeping below is current.
	writer->flush(notesWaitMs);

	const QString oldPath = current.notesPath;
	QString target = notesFolder(current.recordingPath);
	// A chosen folder that cannot exist keeps the notes where they would go without it.
	bool leftCustomFolder = false;
	if (customFolderOn && !chosenFolder.isEmpty() && written) {
		QDir().mkpath(target);
		if (!QFileInfo(target).isDir()) {
			target = defaultNotesFolder(current.recordingPath);
			leftCustomFolder = true;
		}
	}
	if (QFileInfo(target).absoluteFilePath() == QFileInfo(oldPath).absolutePath()) {
		if (leftCustomFolder)
			reportCustomFolderFallback(target);
		return;
	}

	current.notesPath = notesFilePathIn(current, target);
	const NotesWriteResult moved = writer->move(notesWriteRequest(false), current.notesPath, notesWaitMs);
	// Not written yet, still on its way, or failed (which the writer's
	// report has told): no claim that the file moved.
	if (!moved.move || !moved.attempted || !moved.ok)
		return;
	if (leftCustomFolder)
		reportCustomFolderFallback(target);
	else
		emit message(QStringLiteral("Notes file moved to %1").arg(QDir::toNativeSeparators(current.notesPath)));
}

} // namespace tallyhook
