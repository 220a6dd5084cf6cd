#include "export/placed-markers.hpp"

namespace tallyhook {

QString PlacedMarker::title() const
{
	QString text;
	if (estimated)
		text += QLatin1Char('~');
	text += label;
	const QString note = marker->noteText();
	if (!note.isEmpty())
		text += QStringLiteral(": ") + note;
	return text;
}

QString secondsText(qint64 ms)
{
	if (ms < 0)
		ms = 0;
	return QStringLiteral("%1.%2").arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

namespace {

// Why a marker has no place on a timeline, or an empty text.
QString unplacedReason(const Marker &marker)
{
	if (marker.type == MarkerType::Mark)
		return marker.start.quality == TimeQuality::Unknown ? QStringLiteral("its time is unknown") : QString();
	if (marker.open)
		return QStringLiteral("the clip is still open");
	if (marker.start.quality == TimeQuality::Unknown && marker.end.quality == TimeQuality::Unknown)
		return QStringLiteral("its start and end are unknown");
	if (marker.start.quality == TimeQuality::Unknown)
		return QStringLiteral("its start is unknown");
	if (marker.end.quality == TimeQuality::Unknown)
		return QStringLiteral("its end is unknown");
	if (marker.end.ms < marker.start.ms)
		return QStringLiteral("it ends before it starts");
	return QString();
}

} // namespace

std::vector<PlacedMarker> placedMarkers(const Session &session, ExportResult *result)
{
	std::vector<PlacedMarker> placed;
	const std::vector<LabelledMarker> ordered = session.labelledMarkers();
	placed.reserve(ordered.size());
	for (const LabelledMarker &entry : ordered) {
		const Marker &marker = *entry.marker;
		const QString reason = unplacedReason(marker);
		if (!reason.isEmpty()) {
			result->leaveOut(entry.label(), reason);
			continue;
		}
		const bool clip = marker.type == MarkerType::Clip;
		const bool estimated = marker.start.quality == TimeQuality::Estimated ||
				       (clip && marker.end.quality == TimeQuality::Estimated);
		placed.push_back(
			{&marker, entry.label(), marker.start.ms, clip ? marker.end.ms : marker.start.ms, estimated});
	}
	return placed;
}

} // namespace tallyhook
