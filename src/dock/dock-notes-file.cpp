#include "marker-dock.hpp"
#include "plugin-log.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTime>

namespace {

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
	QSaveFile file(path);
	if (!file.open(QIODevice::WriteOnly))
		return false;
	if (file.write(bytes) != bytes.size()) {
		file.cancelWriting();
		return false;
	}
	return file.commit();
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

} // namespace

void MarkerDock::writeNotesFile()
{
	const QString path = session.notesPath;
	const bool hasContent = notesWritten || !session.markers.isEmpty() || !session.sessionNote.isEmpty() ||
				!session.closingNote.isEmpty();
	if (path.isEmpty() || !hasContent)
		return;

	const QFileInfo info(path);
	QDir().mkpath(info.absolutePath());

	bool ok = true;
	if (notesWritten && info.exists() &&
	    (info.lastModified() != lastWrittenModified || info.size() != lastWrittenSize)) {
		// Changed outside the panel: that version is kept aside before the
		// panel's text replaces it. Without a copy the file is left alone
		// and the write counts as failed, so the next change tries again.
		const QString copyName = QStringLiteral("%1 (hand edit %2).txt")
						 .arg(info.completeBaseName(),
						      QTime::currentTime().toString(QStringLiteral("HH-mm-ss")));
		const QString copyPath = QDir(info.absolutePath()).filePath(copyName);
		if (QFile::copy(path, copyPath)) {
			showMessage(QStringLiteral("The notes file was changed outside the panel. "
						   "That version was kept as: %1")
					    .arg(copyName));
		} else {
			ok = false;
		}
	}

	if (ok) {
		const QByteArray bytes = session.documentText().toUtf8();
		ok = writeAtomically(path, bytes) || writeDirectly(path, bytes);
	}

	if (!ok) {
		plugin_log(LOG_WARNING, "Could not write notes file: %s", path.toUtf8().constData());
		showMessage(QStringLiteral("Could not save the notes file! Check the save location."));
		return;
	}

	const bool firstWrite = !notesWritten;
	notesWritten = true;
	const QFileInfo written(path);
	lastWrittenModified = written.lastModified();
	lastWrittenSize = written.size();
	if (firstWrite)
		refreshLocation();
}
