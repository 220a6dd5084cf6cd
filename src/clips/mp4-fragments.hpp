#pragma once

// A fragmented mp4 that OBS is still writing (Hybrid MP4) has no fragment
// index yet, and FFmpeg's reader walks every fragment's header when it
// opens one: a cost that grows with the file. A clip needs only the
// fragments around it: the file is read through a window that shows the
// moov, one 'free' box in place of every fragment before the clip, and the
// fragments from a little before START to a little after END, each at its
// own offset in the file.

#include "clips/av-handles.hpp"

#include <QString>

#include <memory>

namespace tallyhook {

// The moov says that fragments follow (mvex): an mp4 that can be read while
// it is written. A plain mp4 has its moov only once the recording stops.
bool readableWhileWritten(const QString &path);

struct Mp4Window {
	int64_t moovEnd = 0;  // where the fragments begin
	int64_t from = 0;     // the first fragment shown
	int64_t to = 0;       // the window's end: the file's size, or a fragment's start
	int64_t firstEnd = 0; // the end of the first fragment: a window that shows it finds the recording's 0
};

// The window for a clip from `startMs` to `endMs` (from the video's first
// fragment), with `marginMs` more on each side; false when the file is not a
// fragmented mp4 whose fragments can be walked.
bool findMp4Window(const QString &path, qint64 startMs, qint64 endMs, qint64 marginMs, Mp4Window *window);

struct AvioFreer {
	void operator()(AVIOContext *io) const;
};
using WindowIo = std::unique_ptr<AVIOContext, AvioFreer>;

// Reads `path` through the window (read-only, never locked); null when the
// file cannot be opened.
WindowIo openMp4Window(const QString &path, int64_t moovEnd, int64_t from, int64_t to);

} // namespace tallyhook
