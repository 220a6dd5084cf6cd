#pragma once

// The pictures the panel asks for, made on a thread of its own: the UI
// thread asks and never waits; a picture not at hand yet is asked of the
// worker, which looks in the cache's folder or reads the frame from the
// recording, keeps it in the cache and tells that it is ready.

#include "pictures/picture-cache.hpp"
#include "pictures/picture.hpp"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tallyhook {

enum class PictureState {
	Ready,
	Pending, // asked for: pictureReady() follows
	Failed,
};

struct PictureAnswer {
	PictureState state = PictureState::Pending;
	Picture picture;
	PictureFailure failure;
};

class PictureLoader : public QObject {
	Q_OBJECT

public:
	explicit PictureLoader(const QString &cacheFolder, QObject *parent = nullptr);
	~PictureLoader() override;

	// Never waits. A failure is told again for failureKeptMs, then tried
	// anew (a recording still being written grows).
	PictureAnswer picture(const QString &recording, qint64 ms);
	static constexpr qint64 failureKeptMs = 5000;
	// The recording OBS is writing now (none: empty). A time it cannot give
	// a frame for yet is told as NotWrittenYet, not as a fault of the file.
	void setRecordingBeingWritten(const QString &recording);
	// Where a line for the log goes (once, when the cache cannot be written).
	void setLog(std::function<void(const QString &)> log);
	PictureCache &cache();
	// Waits until every picture asked for is made or failed (for tests and
	// the review page); false when `timeoutMs` passed first.
	bool waitIdle(int timeoutMs);

signals:
	// From the worker's thread: connections to the UI thread are queued.
	void pictureReady(const QString &recording, qint64 ms);

private:
	struct Worker;
	std::unique_ptr<Worker> worker;
};

} // namespace tallyhook
