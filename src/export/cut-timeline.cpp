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
	for (const PlacedMarker &marker : placed) {
		if (!marker.isClip())
			continue;
		const qint64 in = frameAt(marker.startMs, options);
		const qint64 out = frameAt(marker.endMs, options);
		if (out <= in) {
			result->leaveOut(marker.label, QStringLiteral("the clip is shorter than one frame"));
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
			result->leaveOut(marker.label, QStringLiteral("the mark is outside every clip"));
		}
	}
	return timeline;
}

QString cutFailure(const Session &session, const CutTimeline &timeline)
{
	if (session.kind == SessionKind::Stream || session.recordingPath.isEmpty())
		return QStringLiteral("A stream that was not recorded has no video to cut.");
	if (timeline.clips.empty())
		return QStringLiteral("There is no clip with a known start and end to cut.");
	return QString();
}

} // namespace tallyhook
