#pragma once

// The pictures of the markers, kept on disk in a folder of the module's own
// (beside its settings, never beside the recording), one JPEG file per
// recording and time, and the latest few in memory. Every function may be
// called from any thread.

#include "pictures/picture.hpp"

#include <QHash>
#include <QMutex>
#include <QString>

#include <list>

namespace tallyhook {

class PictureCache {
public:
	explicit PictureCache(const QString &folder, int keptInMemory = 64);

	// The picture of `recording` at `ms` when memory or the disk has it.
	bool find(const QString &recording, qint64 ms, Picture *picture);
	// The same from memory alone: it never waits for the disk.
	bool findInMemory(const QString &recording, qint64 ms, Picture *picture);
	// Into the folder (a temporary file renamed into place, so that a
	// picture is whole or not there) and into memory. False when the file
	// cannot be written (a full disk); `firstFailure` is set for the first
	// failure after a picture was written, so that it is told once.
	bool store(const QString &recording, qint64 ms, const Picture &picture, bool *firstFailure = nullptr);
	// Where the picture's file is (or would be).
	QString filePath(const QString &recording, qint64 ms) const;
	QString folder() const { return root; }
	int inMemory() const;

private:
	struct Entry {
		QString key;
		Picture picture;
	};
	void remember(const QString &key, const Picture &picture);

	const QString root;
	const int kept;
	mutable QMutex lock;
	std::list<Entry> latest; // most recently used first
	QHash<QString, std::list<Entry>::iterator> byKey;
	bool failing = false;
};

// The width and height a JPEG's frame header gives; false when it has none.
bool jpegSize(const QByteArray &jpeg, int *width, int *height);

} // namespace tallyhook
