#include "notes/notes-file-ops.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTime>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tallyhook {

namespace {

// After a rename the new directory entry is durable only once the folder
// itself is synced; without it a power cut can bring back the old file, or none.
void syncFolder(const QString &folder)
{
#include <cerrno>
#include <cstring>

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

// Gives false, with the file's reason in `error` when asked for.
bool failed(const QFileDevice &file, QString *error)
{
	if (error)
		*error = file.errorString();
	return false;
}

// The reason is taken before the close, which forgets a failed flush. Qt
// sets none for a write that stopped part way (a full disk): the system's
// reason is then in errno.
bool writeWhole(QFile &file, const QByteArray &bytes, QString *error)
{
	if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
		return failed(file, error);
	errno = 0;
	const qint64 put = file.write(bytes);
	const int writeErrno = errno;
	if (put != bytes.size() || !file.flush()) {
		if (file.error() != QFileDevice::NoError)
			failed(file, error);
		else if (error)
			*error = writeErrno ? QString::fromLocal8Bit(strerror(writeErrno))
					    : QStringLiteral("%1 of %2 bytes written").arg(put).arg(bytes.size());
		file.close();
		return false;
	}
	file.close();
	return file.error() == QFileDevice::NoError || failed(file, error);
}

} // namespace

bool writeNotesAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
	QSaveFile file(path);
	if (!file.open(QIODevice::WriteOnly))
		return failed(file, error);
	if (file.write(bytes) != bytes.size()) {
		failed(file, error);
		file.cancelWriting();
		return false;
	}
	if (!file.commit())
		return failed(file, error);
	syncFolder(QFileInfo(path).absolutePath());
	return true;
}

// A full disk makes the atomic save fail too, and a plain truncating write
// would then destroy the notes already on disk: keep the previous bytes and
// put them back when the new ones do not fit.
bool writeNotesDirectly(const QString &path, const QByteArray &bytes, QString *error)
{
	QFile previousFile(path);
	const bool hadFile = previousFile.exists();
	QByteArray previous;
	QDateTime previousModified;
	if (hadFile) {
		if (!previousFile.open(QIODevice::ReadOnly))
			return failed(previousFile, error);
		previous = previousFile.readAll();
		previousModified = previousFile.fileTime(QFileDevice::FileModificationTime);
		previousFile.close();
	}

	QFile file(path);
	if (writeWhole(file, bytes, error))
		return true;

	file.unsetError();
	if (!hadFile) {
		file.remove();
	} else if (writeWhole(file, previous, nullptr) && file.open(QIODevice::Append)) {
		// The same bytes with the same time: not mistaken for a hand edit.
		file.setFileTime(previousModified, QFileDevice::FileModificationTime);
		file.close();
	}
	return false;
}

QString keepHandEditAside(const QFileInfo &notes, QString *error)
{
	const QDir folder(notes.absolutePath());
	const QString stamp = QTime::currentTime().toString(QStringLiteral("HH-mm-ss"));
	QString copyName = QStringLiteral("%1 (hand edit %2).txt").arg(notes.completeBaseName(), stamp);
	for (int counter = 2; QFileInfo::exists(folder.filePath(copyName)) && counter < 1000; ++counter)
		copyName = QStringLiteral("%1 (hand edit %2, %3).txt")
				   .arg(notes.completeBaseName(), stamp, QString::number(counter));
	QFile original(notes.absoluteFilePath());
	if (original.copy(folder.filePath(copyName)))
		return copyName;
	failed(original, error);
	return QString();
}

} // namespace tallyhook
