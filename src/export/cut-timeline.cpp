#include "cut-timeline.hpp"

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
	for (const PlacedMarker &marker : placed) {
		if (marker.isClip())
			continue;
		const qint64 frame = frameAt(marker.startMs, options);
		bool inside = false;
		for (const TimelineClip &clip : timeline.clips) {
			if (frame >= clip.sourceIn && frame < clip.sourceOut) {
				timeline.marks.push_back({marker, frame, clip.recordIn + frame - clip.sourceIn});
				inside = true;
				break;
			}
		}
		if (!inside)
			result->leaveOut(marker.label, QStringLiteral("the mark is outside every clip"));
	}
	return timeline;
}

QString cutFailure(const Session &session, const CutTimeline &timeline)
{
	if (session.kind == Stream || session.recordingPath.isEmpty())
		return QStringLiteral("A stream that was not recorded has no video to cut.");
	if (timeline.clips.empty())
		return QStringLiteral("There is no clip with a known start and end to cut.");
	return QString();
}
