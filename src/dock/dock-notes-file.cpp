#include "marker-dock.hpp"
#include "notes-writer.hpp"
#include "plugin-log.hpp"

#include <QDir>
#include <QFileInfo>

// The panel decides what to write; the notes writer writes it on its own
// thread and hands back what happened, which is shown and logged here.

bool MarkerDock::notesInCustomFolder() const
{
	return useCustomFolder && !customFolder.isEmpty() &&
	       QDir::cleanPath(QFileInfo(session.notesPath).absolutePath()) ==
		       QDir::cleanPath(QFileInfo(customFolder).absoluteFilePath());
}

NotesWriteRequest MarkerDock::notesWriteRequest(bool evenWithoutContent) const
{
	NotesWriteRequest request;
	request.sessionId = quint64(sessionStartCount);
	request.session = session;
	request.evenWithoutContent = evenWithoutContent;
	if (notesInCustomFolder()) {
		request.customFolder = customFolder;
		request.fallbackFolder = defaultNotesFolder(session.recordingPath);
	}
	return request;
}

void MarkerDock::writeNotesFile(bool evenWithoutContent)
{
	if (session.notesPath.isEmpty())
		return;
	notesWriter->write(notesWriteRequest(evenWithoutContent));
}

void MarkerDock::notesWriteFinished(const NotesWriteResult &result)
{
	const QByteArray path = result.path.toUtf8();
	if (result.handEditNotCopied) {
		plugin_log(LOG_WARNING, "Could not copy the hand-edited notes file aside: %s", path.constData());
		showMessage(
			QStringLiteral("The notes file was changed outside the panel and could not be copied aside, "
				       "so it was left as it is. The panel will try again at the next change."));
	} else if (!result.handEditCopy.isEmpty()) {
		showMessage(QStringLiteral("The notes file was changed outside the panel. That version was kept as: %1")
				    .arg(result.handEditCopy));
	} else if (result.attempted && !result.ok) {
		plugin_log(LOG_WARNING, "Could not write notes file: %s", path.constData());
		showMessage(QStringLiteral("Could not save the notes file! Check the save location."));
	}
	if (result.ok && result.leftCustomFolder)
		reportCustomFolderFallback(QFileInfo(result.path).absolutePath());

	// A result for a session that has since been replaced only informs.
	if (result.sessionId != quint64(sessionStartCount))
		return;
	const bool pathChanged = result.path != session.notesPath;
	session.notesPath = result.path;
	notesWritten = result.written;
	lastWrittenModified = result.modified;
	lastWrittenSize = result.size;
	if (result.firstWrite || pathChanged)
		refreshLocation();
}

void MarkerDock::reportCustomFolderFallback(const QString &usedFolder)
{
	const QString folder = QDir::toNativeSeparators(usedFolder);
	plugin_log(LOG_WARNING, "Custom notes folder cannot be used, notes saved in: %s", folder.toUtf8().constData());
	showMessage(
		QStringLiteral("The chosen notes folder cannot be used. Notes are saved in %1 instead.").arg(folder));
}
