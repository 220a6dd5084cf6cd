#include "clips/clip-file-place.hpp"
#include "clips/clip-file-name.hpp"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tallyhook {

namespace {

// 0, or the errno; EEXIST when `to` is taken.
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
	if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
		return 0;
	if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
		return errno;
	// A file system without it: a hard link fails when the name is taken.
	if (link(from.constData(), to.constData()) == 0) {
		unlink(from.constData());
		return 0;
	}
	if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
		return errno;
	// Nor links (FAT, exFAT): look before the rename.
	if (access(to.constData(), F_OK) == 0)
		return EEXIST;
	return std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

QString partFilePath(const QString &folder, const QString &name)
{
	const QString random = QString::number(QRandomGenerator::global()->generate64(), 36);
	return QDir(folder).filePath(QStringLiteral(".%1.%2.part").arg(name, random));
}

QString placeClipFile(const QString &partPath, const QString &folder, const QString &name, int *error)
{
	const QByteArray from = QFile::encodeName(partPath);
	for (int number = 1;; ++number) {
		const QString path = QDir(folder).filePath(numberedClipFileName(name, number));
		const int result = renameWithoutReplacing(from, QFile::encodeName(path));
		if (result == 0)
			return path;
		if (result != EEXIST || number >= 9999) {
			*error = result;
			return QString();
		}
	}
}

} // namespace tallyhook
