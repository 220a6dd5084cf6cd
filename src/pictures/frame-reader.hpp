#pragma once

// Reads single frames of a recording with FFmpeg's libraries: seeks to the
// keyframe at or before a time, decodes up to the frame shown at that time,
// scales it down to about 160 px wide (libswscale, also from 8K and from
// 10-bit video) and encodes it as JPEG. One reader is for one thread; it
// keeps the recording open for the next time asked of it.

#include "pictures/picture.hpp"

#include <QString>

#include <memory>

namespace tallyhook {

class FrameReader {
public:
	FrameReader();
	~FrameReader();
	FrameReader(const FrameReader &) = delete;
	FrameReader &operator=(const FrameReader &) = delete;

	// Opens the recording; a failure says why (RecordingMissing, NotAVideo,
	// Undecodable).
	PictureFailure open(const QString &path);
	// The frame shown at `ms` (0 at the recording's first frame): the last
	// one that starts at or before it.
	PictureFailure read(qint64 ms, Picture *picture);
	// The recording's path once open() has succeeded.
	QString path() const;

private:
	struct State;
	std::unique_ptr<State> state;
};

// Opens `path` and reads the frame at `ms`, for a single picture.
PictureFailure readPicture(const QString &path, qint64 ms, Picture *picture);

} // namespace tallyhook
