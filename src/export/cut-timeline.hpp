#pragma once

#include "export/export-formats.hpp"
#include "export/placed-markers.hpp"

#include <vector>

namespace tallyhook {

// The clips cut out of the recording and laid one after the other, in time
// order, as the MLT project and the EDL build their timeline; all positions
// in frames of the recording.
struct TimelineClip {
	PlacedMarker marker;
	qint64 sourceIn;  // first frame
	qint64 sourceOut; // frame after the last
	qint64 recordIn;  // where it begins on the timeline
};

// A mark that falls inside one of the clips, with its place on the timeline.
struct TimelineMark {
	PlacedMarker marker;
	qint64 sourceFrame;
	qint64 recordFrame;
};

struct CutTimeline {
	std::vector<TimelineClip> clips;
	std::vector<TimelineMark> marks;
	qint64 length = 0;
	size_t placedCount = 0; // markers with a place in the video, on the timeline or not
};

qint64 frameAt(qint64 ms, const ExportOptions &options);
// The time of a frame's start, rounded up to whole milliseconds, so that a
// reader that rounds down or to the nearest frame finds the same frame.
qint64 frameStartMs(qint64 frame, const ExportOptions &options);

// Markers that cannot go on the timeline are added to result->leftOut.
CutTimeline cutTimeline(const Session &session, const ExportOptions &options, ExportResult *result);

// Why a session cannot be cut at all, or None.
ExportFailureKind cutFailure(const Session &session, const CutTimeline &timeline);

} // namespace tallyhook
