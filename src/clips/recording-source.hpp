#pragma once

// The recording a clip is cut from: opened with FFmpeg's libraries, its
// container recognised and matched with the muxer that writes it back, and
// the streams a clip file takes.

#include "clips/av-handles.hpp"
#include "clips/clip-files.hpp"
#include "clips/mp4-fragments.hpp"

#include <QList>
#include <QString>

#include <vector>

namespace tallyhook {

// H.264 and HEVC show a frame at most this many frames after it is decoded
// (max_num_reorder_frames): decoding times made with this delay are right
// for any encoder's B-frames, pyramids included.
constexpr int maxReorderFrames = 16;

struct Recording {
	WindowIo window; // when the file is read through a window (goes after `input`)
	InputContext input;
	int video = -1;                        // the video stream the cuts are made on
	const AVOutputFormat *muxer = nullptr; // writes the clips in the recording's own container
	QString container;                     // "mkv", "mp4", "mov", "flv", "ts"
	bool holdsChapters = false;            // the container can hold chapters
	// The container never got its end (an mkv without a stated duration, as
	// a crashed OBS leaves it).
	bool unfinished = false;
	// The delay in frames with which a clip's decoding times are made when
	// the container keeps none (mkv): maxReorderFrames; -1 when the
	// container's are used.
	int reorderDelay = 0;
	int64_t zero = 0;              // where the recording's time 0 is, in AV_TIME_BASE: its video's first frame
	std::vector<int> outputStream; // per stream of the recording: its index in a clip file, or -1
	QList<StreamLeftOut> streamsLeftOut;

	// A time of the recording (0 at its start) in `stream`'s time base, and back.
	int64_t streamTime(qint64 ms, int stream) const;
	qint64 recordingMs(int64_t time, int stream) const;
};

// Opens the recording; a failure says why (RecordingMissing, NotAVideo,
// ContainerNotWritable, IndexMissing), with its path or container.
// `window`: the file is read through it (see mp4-fragments.hpp), and the
// recording's time 0 is `zero` (in AV_TIME_BASE) when that is not -1.
ClipFailure openRecording(const QString &path, Recording *recording, WindowIo window = WindowIo(), int64_t zero = -1);

// "file:<path>": FFmpeg would take a path with a colon for another protocol.
QByteArray fileUrl(const QString &path);

} // namespace tallyhook
