#include "notes-file-ops.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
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

bool writeWhole(QFile &file, const QByteArray &bytes)
{
	if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
		return false;
	const bool written = file.write(bytes) == bytes.size() && file.flush();
	file.close();
	return written && file.error() == QFileDevice::NoError;
}

} // namespace

bool writeNotesAtomically(const QString &path, const QByteArray &bytes)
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

// A full disk makes the atomic save fail too, and a plain truncating write
// would then destroy the notes already on disk: keep the previous bytes and
// put them back when the new ones do not fit.
bool writeNotesDirectly(const QString &path, const QByteArray &bytes)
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
