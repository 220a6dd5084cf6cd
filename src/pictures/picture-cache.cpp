/*
 * Keeps each picture as a JPEG file, in a folder named after a hash of the recording's path, and
 * in a most-recently-used list in memory that a hash indexes by key. A lookup tries memory, then
 * the file, and puts what it read back into memory. The mutex guards the list, its index and the
 * failure flag; file reads and writes run outside it, so a slow disk does not hold up lookups in
 * memory.
 */
#include "pictures/picture-cache.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tallyhook {

namespace {

QString recordingFolderName(const QString &recording)
{
	// Made absolute first, so that a relative and an absolute spelling of one path share a folder.
	const QString path = QFileInfo(recording).absoluteFilePath();
	return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
}

QString keyOf(const QString &recording, qint64 ms)
{
	return recording + QLatin1Char('\n') + QString::number(ms);
}

} // namespace

bool jpegSize(const QByteArray &jpeg, int *width, int *height)
{
	const auto byte = [&jpeg](int at) {
		return int(uchar(jpeg.at(at)));
	};
	if (jpeg.size() < 4 || byte(0) != 0xff || byte(1) != 0xd8)
		return false;
	int at = 2;
	while (at + 9 < jpeg.size()) {
		if (byte(at) != 0xff)
			return false;
		const int marker = byte(at + 1);
		const int length = (byte(at + 2) << 8) | byte(at + 3);
		// The start-of-frame markers, but not DHT (c4), JPG (c8) and DAC (cc).
		if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
			*height = (byte(at + 5) << 8) | byte(at + 6);
			*width = (byte(at + 7) << 8) | byte(at + 8);
			return *width > 0 && *height > 0;
		}
		// The length counts its own two bytes but not the marker's two: a segment at 2 with length
		// 16 puts the next marker at 20.
		at += 2 + length;
	}
	return false;
}

PictureCache::PictureCache(const QString &folder, int keptInMemory) : root(folder), kept(qMax(1, keptInMemory)) {}

QString PictureCache::filePath(const QString &recording, qint64 ms) const
{
	return QDir(root).filePath(recordingFolderName(recording) + QLatin1Char('/') + QString::number(ms) +
				   QStringLiteral(".jpg"));
}

int PictureCache::inMemory() const
{
	const QMutexLocker locked(&lock);
	return int(latest.size());
}

// The caller holds the lock. A key can already be present, as when two threads load the same file
// at once; its old node goes first, so that list and index stay one to one.
void PictureCache::remember(const QString &key, const Picture &picture)
{
	const auto found = byKey.find(key);
	if (found != byKey.end()) {
		latest.erase(found.value());
		byKey.erase(found);
	}
	latest.push_front({key, picture});
	byKey.insert(key, latest.begin());
	while (int(latest.size()) > kept) {
		byKey.remove(latest.back().key);
		latest.pop_back();
	}
}

bool PictureCache::findInMemory(const QString &recording, qint64 ms, Picture *picture)
{
	const QMutexLocker locked(&lock);
	const auto found = byKey.find(keyOf(recording, ms));
	if (found == byKey.end())
		return false;
	*picture = found.value()->picture;
	// Splicing moves the node without copying it, so the iterator held in byKey stays valid.
	latest.splice(latest.begin(), latest, found.value());
	return true;
}

bool PictureCache::find(const QString &recording, qint64 ms, Picture *picture)
{
	if (findInMemory(recording, ms, picture))
		return true;
	const QString key = keyOf(recording, ms);
	QFile file(filePath(recording, ms));
	if (!file.open(QIODevice::ReadOnly))
		return false;
	Picture read;
	read.jpeg = file.readAll();
	// The file carries no frame time of its own, so the time asked for stands in.
	read.frameMs = ms;
	if (!jpegSize(read.jpeg, &read.width, &read.height))
		return false;
	const QMutexLocker locked(&lock);
	remember(key, read);
	*picture = read;
	return true;
}

bool PictureCache::store(const QString &recording, qint64 ms, const Picture &picture, bool *firstFailure)
{
	if (firstFailure)
		*firstFailure = false;
	const QString path = filePath(recording, ms);
	QSaveFile file(path);
	// Unbuffered: a write that fails is seen (QSaveFile's commit misses a
	// failure in flushing its buffer).
	const bool written = QDir().mkpath(QFileInfo(path).absolutePath()) &&
			     file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
			     file.write(picture.jpeg) == picture.jpeg.size() && file.commit();
	const QMutexLocker locked(&lock);
	if (!written) {
		// Two failures, a success and another failure report true, false, false, true.
		if (firstFailure)
			*firstFailure = !failing;
		failing = true;
		return false;
	}
	failing = false;
	remember(keyOf(recording, ms), picture);
	return true;
}

} // namespace tallyhook
