#include "session/marker-session.hpp"
#include "notes/notes-writer.hpp"
#include "host/plugin-log.hpp"

#include <QDir>
#include <QFileInfo>

namespace tallyhook {

// The session decides what to write; the notes writer writes it on its own
// thread and hands back what happened, which is told and logged here.

NotesWriteRequest MarkerSession::notesWriteRequest(bool evenWithoutContent) const
{
	NotesWriteRequest request;
	request.sessionId = quint64(startCount);
	request.session = current;
	request.evenWithoutContent = evenWithoutContent;
	if (stored.inCustomFolder(current.notesPath)) {
		request.customFolder = stored.customFolder();
		request.fallbackFolder = stored.defaultNotesFolder(current.recordingPath);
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
		tell(SessionMessage::Kind::HandEditNotCopied);
	} else if (!result.handEditCopy.isEmpty()) {
		tell(SessionMessage::Kind::HandEditKept, result.handEditCopy);
	} else if (result.attempted && !result.ok) {
		tallyhook_log(LOG_WARNING, "Could not write notes file: %s (%s)", path.constData(), cause.constData());
		tell(SessionMessage::Kind::NotesNotSaved);
	}
	if (result.ok && result.leftCustomFolder)
		reportCustomFolderFallback(QFileInfo(result.path).absolutePath());

	// A result for a session that has since been replaced only informs.
	if (result.sessionId != quint64(startCount))
		return;
	const bool pathChanged = result.path != current.notesPath;
	current.notesPath = result.path;
	written = result.written;
	if (result.firstWrite || pathChanged)
		emit locationChanged();
}

void MarkerSession::reportCustomFolderFallback(const QString &usedFolder)
{
	const QString folder = QDir::toNativeSeparators(usedFolder);
	tallyhook_log(LOG_WARNING, "Custom notes folder cannot be used, notes saved in: %s",
		      folder.toUtf8().constData());
	tell(SessionMessage::Kind::CustomFolderUnusable, folder);
}

void MarkerSession::relocateNotesFile()
{
	if (current.notesPath.isEmpty())
		return;
	// What was handed to the writer lands first, so the bookkeeping below is current.
	writer->flush(notesWaitMs);

	const QString oldPath = current.notesPath;
	QString target = stored.notesFolder(current.recordingPath);
	// A chosen folder that cannot exist keeps the notes where they would go without it.
	bool leftCustomFolder = false;
	if (stored.useCustomFolder() && !stored.customFolder().isEmpty() && written) {
		QDir().mkpath(target);
		if (!QFileInfo(target).isDir()) {
			target = stored.defaultNotesFolder(current.recordingPath);
			leftCustomFolder = true;
		}
	}
	if (QFileInfo(target).absoluteFilePath() == QFileInfo(oldPath).absolutePath()) {
		if (leftCustomFolder)
			reportCustomFolderFallback(target);
		return;
	}

	current.notesPath = SessionSettings::notesFilePathIn(current, target);
	const NotesWriteResult moved = writer->move(notesWriteRequest(false), current.notesPath, notesWaitMs);
	// Not written yet, still on its way, or failed (which the writer's
	// report has told): no claim that the file moved.
	if (!moved.move || !moved.attempted || !moved.ok)
		return;
	if (leftCustomFolder)
		reportCustomFolderFallback(target);
	else
		tell(SessionMessage::Kind::NotesMoved, QDir::toNativeSeparators(current.notesPath));
}

// The settings live in the settings file; a change of folder moves the notes.

void MarkerSession::setTimeOnSave(bool on)
{
	if (stored.timeOnSave() == on)
		return;
	stored.setTimeOnSave(on);
	emit settingsChanged();
}

void MarkerSession::setCutClipsWhenTheyEnd(bool on)
{
	if (stored.cutClipsWhenTheyEnd() == on)
		return;
	stored.setCutClipsWhenTheyEnd(on);
	emit settingsChanged();
}

void MarkerSession::setShowPictures(bool on)
{
	if (stored.showPictures() == on)
		return;
	stored.setShowPictures(on);
	emit settingsChanged();
}

void MarkerSession::useRecordingFolder()
{
	stored.useRecordingFolder();
	relocateNotesFile();
	emit settingsChanged();
}

void MarkerSession::useFolder(const QString &folder)
{
	stored.useFolder(folder);
	relocateNotesFile();
	emit settingsChanged();
}

void MarkerSession::loadSettings(obs_data_t *settings)
{
	stored.load(settings);
	quick.load(settings);
	emit settingsChanged();
	emit quickNotesChanged();
}

void MarkerSession::saveSettings(obs_data_t *settings) const
{
	stored.save(settings);
	quick.save(settings);
}

} // namespace tallyhook
