#include "bench/sample-session.hpp"

#include <QRandomGenerator>

namespace tallyhook {

Session sampleSession(int markerCount)
{
	Session session;
	session.kind = SessionKind::Recording;
	session.recordingPath = QStringLiteral("/srv/videos/marathon stream.mkv");
	session.started = QDateTime(QDate(2024, 5, 1), QTime(20, 0, 0));
	session.active = true;
	session.sessionNote = QStringLiteral("Marathon run\nall day");

	QRandomGenerator random(markerCount);
	qint64 now = 0;
	for (int i = 0; i < markerCount; ++i) {
		now += 1000 + random.bounded(60000);
		Marker marker;
		marker.id = session.nextId++;
		const bool clip = random.bounded(3) != 0;
		marker.type = clip ? MarkerType::Clip : MarkerType::Mark;
		const int pick = int(random.bounded(10));
		marker.start.quality =
			pick < 7 ? TimeQuality::Exact : (pick < 9 ? TimeQuality::Estimated : TimeQuality::Unknown);
		marker.start.ms = marker.start.quality == TimeQuality::Unknown ? 0 : now - (pick >= 7 ? 30000 : 0);
		if (random.bounded(2))
			marker.start.note = QStringLiteral("moment %1 worth a clip").arg(i);
		if (marker.start.quality == TimeQuality::Estimated)
			marker.start.reason = QStringLiteral("already in progress when START was pressed");
		if (clip) {
			marker.end.quality = random.bounded(5) ? TimeQuality::Exact : TimeQuality::Unknown;
			marker.end.ms = marker.end.quality == TimeQuality::Unknown ? 0 : now + 20000;
			if (marker.end.quality == TimeQuality::Unknown)
				marker.end.reason = QStringLiteral("START was pressed again before END");
			else if (random.bounded(3) == 0)
				marker.end.note = QStringLiteral("ends well");
		}
		session.markers.append(marker);
	}
	if (!session.markers.isEmpty() && session.markers.last().type == MarkerType::Clip) {
		session.markers.last().open = true;
		session.markers.last().end = TimePoint();
	}
	return session;
}

} // namespace tallyhook
