#include "marker-dock.hpp"
#include "plugin-log.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTime>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// After a rename the new directory entry is durable only once the folder
// itself is synced; without it a power cut can bring back the old file, or none.
void syncFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
	const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return;
	::fsync(fd);
	::close(fd);
#else
	Q_UNUSED(folder);
#endif
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
	QSaveFile file(path);
	if (!file.open(QIODevice::WriteOnly))
		return false;
	if (file.write(bytes) != bytes.size()) {
		file.cancelWriting();
		return false;
	}
	if (!file.commit())
		return false;
	syncFolder(QFileInfo(path).absolutePath());
	return true;
}

bool writeWhole(QFile &file, const QByteArray &bytes)
{
	if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
		return false;
	const bool written = file.write(bytes) == bytes.size() && file.flush();
	file.close();
	return written && file.error() == QFileDevice::NoError;
}

// Used when the atomic save fails (for example a folder that allows writing
// files but not creating new ones). A full disk makes both fail, and a plain
// truncating write would then destroy the notes already on disk: keep the
// previous bytes and put them back when the new ones do not fit.
bool writeDirectly(const QString &path, const QByteArray &bytes)
{
	QFile previousFile(path);
	const bool hadFile = previousFile.exists();
	QByteArray previous;
	QDateTime previousModified;
	if (hadFile) {
		if (!previousFile.open(QIODevice::ReadOnly))
			return false;
		previous = previousFile.readAll();
		previousModified = previousFile.fileTime(QFileDevice::FileModificationTime);
		previousFile.close();
	}

	QFile file(path);
	if (writeWhole(file, bytes))
		return true;

	file.unsetError();
	if (!hadFile) {
		file.remove();
	} else if (writeWhole(file, previous) && file.open(QIODevice::Append)) {
		// The same bytes with the same time: not mistaken for a hand edit.
		file.setFileTime(previousModified, QFileDevice::FileModificationTime);
		file.close();
	}
	return false;
}

// Copies a hand-edited notes file aside under a name that is free: two edits
// found within the same second get a counter. Returns the copy's file name, or
// an empty text when no copy could be made.
QString keepHandEditAside(const QFileInfo &notes)
{
	const QDir folder(notes.absolutePath());
	const QString stamp = QTime::currentTime().toString(QStringLiteral("HH-mm-ss"));
	QString copyName = QStringLiteral("%1 (hand edit %2).txt").arg(notes.completeBaseName(), stamp);
	for (int counter = 2; QFileInfo::exists(folder.filePath(copyName)) && counter < 1000; ++counter)
		copyName = QStringLiteral("%1 (hand edit %2, %3).txt")
				   .arg(notes.completeBaseName(), stamp, QString::number(counter));
	return QFile::copy(notes.absoluteFilePath(), folder.filePath(copyName)) ? copyName : QString();
}

} // namespace

bool MarkerDock::notesInCustomFolder() const
{
	return useCustomFolder && !customFolder.isEmpty() &&
	       QDir::cleanPath(QFileInfo(session.notesPath).absolutePath()) ==
		       QDir::cleanPath(QFileInfo(customFolder).absoluteFilePath());
}

void MarkerDock::writeNotesFile(bool evenWithoutContent)
{
	const bool hasContent = evenWithoutContent || notesWritten || !session.markers.isEmpty() ||
				!session.sessionNote.isEmpty() || !session.closingNote.isEmpty();
	if (session.notesPath.isEmpty() || !hasContent)
		return;

	QDir().mkpath(QFileInfo(session.notesPath).absolutePath());

	// A custom folder that cannot exist (a file took its name, or it cannot
	// be created) would lose every marker: the notes go where they would go
	// without it. The user's setting stays as chosen.
	bool leftCustomFolder = false;
	if (notesInCustomFolder() && !QFileInfo(QFileInfo(session.notesPath).absolutePath()).isDir()) {
		session.notesPath = notesFilePathIn(session, defaultNotesFolder(session.recordingPath));
		QDir().mkpath(QFileInfo(session.notesPath).absolutePath());
		leftCustomFolder = true;
	}

	const QString path = session.notesPath;
	const QFileInfo info(path);
	if (notesWritten && info.exists() &&
	    (info.lastModified() != lastWrittenModified || info.size() != lastWrittenSize)) {
		// Changed outside the panel: that version is kept aside before the
		// panel's text replaces it. Without a copy the file is left alone
		// and the next change tries again.
		const QString copyName = keepHandEditAside(info);
		if (copyName.isEmpty()) {
			plugin_log(LOG_WARNING, "Could not copy the hand-edited notes file aside: %s",
				   path.toUtf8().constData());
			showMessage(QStringLiteral("The notes file was changed outside the panel and could not be "
						   "copied aside, so it was left as it is. The panel will try again "
						   "at the next change."));
			return;
		}
		showMessage(QStringLiteral("The notes file was changed outside the panel. That version was kept as: %1")
				    .arg(copyName));
	}

	const QByteArray bytes = session.documentText().toUtf8();
	if (!writeAtomically(path, bytes) && !writeDirectly(path, bytes)) {
		plugin_log(LOG_WARNING, "Could not write notes file: %s", path.toUtf8().constData());
		showMessage(QStringLiteral("Could not save the notes file! Check the save location."));
		if (leftCustomFolder)
			refreshLocation();
		return;
	}

	const bool firstWrite = !notesWritten;
	notesWritten = true;
	const QFileInfo written(path);
	lastWrittenModified = written.lastModified();
	lastWrittenSize = written.size();
	if (leftCustomFolder)
		reportCustomFolderFallback();
	if (firstWrite || leftCustomFolder)
		refreshLocation();
}

void MarkerDock::reportCustomFolderFallback()
{
	const QString folder = QDir::toNativeSeparators(QFileInfo(session.notesPath).absolutePath());
	plugin_log(LOG_WARNING, "Custom notes folder cannot be used, notes saved in: %s", folder.toUtf8().constData());
	showMessage(
		QStringLiteral("The chosen notes folder cannot be used. Notes are saved in %1 instead.").arg(folder));
}
