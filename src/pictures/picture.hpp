#pragma once

// A marker's picture: one frame of the recording, small, as JPEG bytes; or
// why there is none. Reasons are typed: the panel and the review page word
// them in the user's language.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tallyhook {

enum class PictureFailureKind {
	None,
	TimeUnknown,      // the marker's time is unknown (or the clip still open)
	NoRecording,      // the session names no recording (a stream)
	RecordingMissing, // no file at the recording's path
	NotAVideo,        // the file cannot be read as a video (corrupt, or no video in it)
	Undecodable,      // no frame could be decoded at the time; `detail` names the codec
	PastEnd,          // the time lies after the recording's last frame
	NotWrittenYet,    // OBS is still writing the recording and it holds no frame there yet
	CacheNotWritable, // the picture cache's folder cannot be written (a full disk)
};

struct PictureFailure {
	PictureFailureKind kind = PictureFailureKind::None;
	QString detail; // the codec, or the recording's length as "00:04:10"
	bool failed() const { return kind != PictureFailureKind::None; }
};

struct Picture {
	QByteArray jpeg;
	int width = 0;
	int height = 0;
	// The time of the frame shown, in the recording (0 at its first frame).
	qint64 frameMs = 0;
	bool isNull() const { return jpeg.isEmpty(); }
};

// About this wide, whatever the recording's size.
constexpr int pictureWidth = 160;

} // namespace tallyhook
