#include "export/export-files.hpp"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

#include <cstdio>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tallyhook {

namespace {

// "<name><suffix>.<extension>"; a name without a dot, or whose only dot
// begins it, has no extension.
QString withSuffix(const QString &path, const QString &suffix)
{
	const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
	int dot = path.lastIndexOf(QLatin1Char('.'));
	if (dot <= nameStart)
		dot = path.size();
	return path.left(dot) + suffix + path.mid(dot);
}

bool synced(QFile &file)
{
#ifdef Q_OS_UNIX
	return ::fsync(file.handle()) == 0;
#else
	Q_UNUSED(file);
	return true;
#endif
}

// A rename is durable only once its folder is synced.
void syncFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
	const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd >= 0) {
		::fsync(fd);
		::close(fd);
	}
#else
	Q_UNUSED(folder);
#endif
}

// A new file beside `target` with the bytes, synced: created like any new
// file (not QTemporaryFile's owner-only mode), with the permissions of the
// file it will replace. Removed again unless released.
class Temporary {
public:
	~Temporary()
	{
		if (!path.isEmpty())
			QFile::remove(path);
	}

	bool write(const QString &target, const QByteArray &bytes)
	{
		const QFileInfo info(target);
		for (int attempt = 0; attempt < 16 && path.isEmpty(); ++attempt) {
			QFile file(QStringLiteral("%1/.%2.%3")
					   .arg(info.absolutePath(), info.fileName())
					   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
			if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
				if (file.exists())
					continue;
				return false;
			}
			path = file.fileName();
			if (file.write(bytes) != bytes.size() || !file.flush() || !synced(file))
				return false;
			file.close();
			if (info.exists())
				QFile::setPermissions(path, QFile::permissions(target));
		}
		return !path.isEmpty();
	}

	bool renameTo(const QString &target)
	{
		if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
			return false;
		path.clear();
		return true;
	}

private:
	QString path;
};

// What a target held before, to be put back when the set is not complete.
struct Earlier {
	enum class State { None, Read, Unreadable } state;
	QByteArray bytes;
};

Earlier earlier(const QString &path)
{
	QFile file(path);
	if (file.open(QIODevice::ReadOnly))
		return {Earlier::State::Read, file.readAll()};
	return {file.exists() ? Earlier::State::Unreadable : Earlier::State::None, QByteArray()};
}

// A file whose earlier contents could not be read is left as it now is
// rather than emptied.
void putBack(const QString &path, const Earlier &before)
{
	if (before.state == Earlier::State::None) {
		QFile::remove(path);
	} else if (before.state == Earlier::State::Read) {
		QSaveFile file(path);
		if (file.open(QIODevice::WriteOnly) && file.write(before.bytes) == before.bytes.size())
			file.commit();
	}
}

} // namespace

QList<ExportTarget> exportTargets(const QString &path, const ExportResult &result)
{
	QList<ExportTarget> targets;
	for (const ExportFile &file : result.files())
		targets.append({withSuffix(path, file.nameSuffix), file.text.toUtf8()});
	return targets;
}

bool writeExportFiles(const QList<ExportTarget> &targets, QString *failedPath)
{
	std::vector<std::unique_ptr<Temporary>> temporaries;
	for (const ExportTarget &target : targets) {
		temporaries.push_back(std::make_unique<Temporary>());
		if (!temporaries.back()->write(target.path, target.bytes)) {
			*failedPath = target.path;
			return false;
		}
	}

	std::vector<Earlier> before;
	for (const ExportTarget &target : targets)
		before.push_back(earlier(target.path));
	QSet<QString> folders;
	for (int i = 0; i < targets.size(); ++i) {
		if (!temporaries[size_t(i)]->renameTo(targets[i].path)) {
			for (int done = 0; done < i; ++done)
				putBack(targets[done].path, before[size_t(done)]);
			*failedPath = targets[i].path;
			return false;
		}
		folders.insert(QFileInfo(targets[i].path).absolutePath());
	}
	for (const QString &folder : folders)
		syncFolder(folder);
	return true;
}

} // namespace tallyhook
