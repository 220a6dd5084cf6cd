#include "export/cut-timeline.hpp"

#include <algorithm>

namespace tallyhook {

qint64 frameAt(qint64 ms, const ExportOptions &options)
{
	const qint64 scale = options.frameRateDen * 1000;
	return (qMax<qint64>(ms, 0) * options.frameRateNum + scale / 2) / scale;
}

qint64 frameStartMs(qint64 frame, const ExportOptions &options)
{
	return (frame * options.frameRateDen * 1000 + options.frameRateNum - 1) / options.frameRateNum;
}

CutTimeline cutTimeline(const Session &session, const ExportOptions &options, ExportResult *result)
{
	CutTimeline timeline;
	const std::vector<PlacedMarker> placed = placedMarkers(session, result);
	timeline.placedCount = placed.size();
	for (const PlacedMarker &marker : placed) {
		if (!marker.isClip())
			continue;
		const qint64 in = frameAt(marker.startMs, options);
		const qint64 out = frameAt(marker.endMs, options);
		if (out <= in) {
			result->leaveOut(marker.label, LeftOutReason::ShorterThanAFrame);
			continue;
		}
		timeline.clips.push_back({marker, in, out, timeline.length});
		timeline.length += out - in;
	}

	// A mark goes into the first clip, in time order, that holds its frame.
	// The clips are sorted by their first frame and may overlap; with the
	// running maximum of their ends both bounds are binary searches, so a
	// marathon session does not compare every mark with every clip.
	std::vector<qint64> furthestOut;
	furthestOut.reserve(timeline.clips.size());
	for (const TimelineClip &clip : timeline.clips)
		furthestOut.push_back(qMax(clip.sourceOut, furthestOut.empty() ? 0 : furthestOut.back()));
	for (const PlacedMarker &marker : placed) {
		if (marker.isClip())
			continue;
		const qint64 frame = frameAt(marker.startMs, options);
		const auto startedBefore =
			std::upper_bound(timeline.clips.begin(), timeline.clips.end(), frame,
					 [](qint64 f, const TimelineClip &clip) { return f < clip.sourceIn; });
		const size_t first =
			size_t(std::upper_bound(furthestOut.begin(), furthestOut.end(), frame) - furthestOut.begin());
		if (first < size_t(startedBefore - timeline.clips.begin())) {
			const TimelineClip &clip = timeline.clips[first];
			timeline.marks.push_back({marker, frame, clip.recordIn + frame - clip.sourceIn});
		} else {
			result->leaveOut(marker.label, LeftOutReason::OutsideEveryClip);
		}
	}
	return timeline;
}

ExportFailureKind cutFailure(const Session &session, const CutTimeline &timeline)
{
	if (session.kind == SessionKind::Stream || session.recordingPath.isEmpty())
		return ExportFailureKind::NoVideoToCut;
	const ExportFailureKind placement = placementFailure(session, timeline.placedCount);
	if (placement != ExportFailureKind::None)
		return placement;
	if (timeline.clips.empty())
		return ExportFailureKind::NoClipToCut;
	return ExportFailureKind::None;
}

} // namespace tallyhook
