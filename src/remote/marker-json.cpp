#include "remote/marker-json.hpp"

#include "model/time-text.hpp"

#include <QJsonArray>

namespace tallyhook {

namespace {

QString qualityName(TimeQuality quality)
{
	switch (quality) {
	case TimeQuality::Exact:
		return QStringLiteral("exact");
	case TimeQuality::Estimated:
		return QStringLiteral("estimated");
	case TimeQuality::Unknown:
		break;
	}
	return QStringLiteral("unknown");
}

QJsonObject pointJson(const TimePoint &point, bool open)
{
	QJsonObject json;
	// The end of a running clip has no time yet, as in the notes file.
	json[QStringLiteral("time")] = open ? QStringLiteral("--:--:--") : timePointText(point);
	// obs-websocket hands on what obs_data holds, and obs_data has no null:
	// a time that is not known is told as -1, which no position can be.
	json[QStringLiteral("ms")] =
		open || point.quality == TimeQuality::Unknown ? double(unknownMs) : double(point.ms);
	json[QStringLiteral("quality")] = open ? QStringLiteral("open") : qualityName(point.quality);
	json[QStringLiteral("note")] = point.note;
	json[QStringLiteral("reason")] = point.reason;
	return json;
}

} // namespace

QJsonObject markerJson(const Marker &marker, const QString &label)
{
	QJsonObject json;
	json[QStringLiteral("label")] = label;
	json[QStringLiteral("id")] = marker.id;
	json[QStringLiteral("type")] =
		marker.type == MarkerType::Mark ? QStringLiteral("mark") : QStringLiteral("clip");
	json[QStringLiteral("open")] = marker.open;
	json[QStringLiteral("start")] = pointJson(marker.start, false);
	if (marker.type == MarkerType::Clip)
		json[QStringLiteral("end")] = pointJson(marker.end, marker.open);
	return json;
}

QJsonObject sessionJson(const Session &session)
{
	QJsonArray markers;
	for (const LabelledMarker &entry : session.labelledMarkers())
		markers.append(markerJson(*entry.marker, entry.label()));

	QJsonObject json;
	json[QStringLiteral("active")] = session.active;
	json[QStringLiteral("kind")] =
		session.kind == SessionKind::Stream ? QStringLiteral("stream") : QStringLiteral("recording");
	json[QStringLiteral("notesPath")] = session.notesPath;
	json[QStringLiteral("recordingPath")] = session.recordingPath;
	json[QStringLiteral("markers")] = markers;
	return json;
}

QString chapterName(const QString &label, const QString &note)
{
	const QString trimmed = note.simplified();
	return trimmed.isEmpty() ? label : QStringLiteral("%1: %2").arg(label, trimmed);
}

} // namespace tallyhook
