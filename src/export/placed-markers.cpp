#include "export/placed-markers.hpp"

#include <optional>

namespace tallyhook {

QString PlacedMarker::title() const
{
	return titleWithNote(marker->noteText());
}

QString PlacedMarker::titleWithNote(const QString &note) const
{
	QString text;
	if (estimated)
		text += QLatin1Char('~');
	text += label;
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

// Why a marker has no place on a timeline, or nothing when it has one.
std::optional<LeftOutReason> unplacedReason(const Marker &marker)
{
	const bool startUnknown = marker.start.quality == TimeQuality::Unknown;
	const bool endUnknown = marker.end.quality == TimeQuality::Unknown;
	if (marker.type == MarkerType::Mark)
		return startUnknown ? std::optional<LeftOutReason>(LeftOutReason::TimeUnknown) : std::nullopt;
	if (marker.open)
		return LeftOutReason::ClipOpen;
	if (startUnknown && endUnknown)
		return LeftOutReason::StartAndEndUnknown;
	if (startUnknown)
		return LeftOutReason::StartUnknown;
	if (endUnknown)
		return LeftOutReason::EndUnknown;
	if (marker.end.ms < marker.start.ms)
		return LeftOutReason::EndsBeforeStart;
	return std::nullopt;
}

} // namespace

std::vector<PlacedMarker> placedMarkers(const Session &session, ExportResult *result)
{
	std::vector<PlacedMarker> placed;
	const std::vector<LabelledMarker> ordered = session.labelledMarkers();
	placed.reserve(ordered.size());
	for (const LabelledMarker &entry : ordered) {
		const Marker &marker = *entry.marker;
		if (const std::optional<LeftOutReason> reason = unplacedReason(marker)) {
			result->leaveOut(entry.label(), *reason);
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

ExportFailureKind placementFailure(const Session &session, size_t placedCount)
{
	if (session.markers.isEmpty())
		return ExportFailureKind::NoMarkers;
	if (placedCount == 0)
		return ExportFailureKind::NothingPlaceable;
	return ExportFailureKind::None;
}

} // namespace tallyhook
