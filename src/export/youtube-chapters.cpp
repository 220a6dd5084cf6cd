// The chapter lines of a YouTube video description. YouTube's rules: the
// first chapter starts at 00:00, there are at least three, in ascending
// order, and each is at least ten seconds long.

#include "export/export-formats.hpp"
#include "export/placed-markers.hpp"

namespace tallyhook {

namespace {

const qint64 minimumChapterSeconds = 10;
const int minimumChapters = 3;

// "04:30" below an hour, "1:04:30" from an hour on.
QString timestamp(qint64 seconds)
{
	const qint64 hours = seconds / 3600;
	const QLatin1Char zero('0');
	const QString minutesSeconds =
		QStringLiteral("%1:%2").arg((seconds / 60) % 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
	return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesSeconds) : minutesSeconds;
}

} // namespace

ExportResult exportYoutubeChapters(const Session &session)
{
	ExportResult result;
	const std::vector<PlacedMarker> placed = placedMarkers(session, &result);

	// YouTube reads whole seconds; the rules are checked on what it reads.
	struct Chapter {
		qint64 seconds;
		QString title;
	};
	std::vector<Chapter> chapters;
	chapters.reserve(placed.size() + 1);
	if (placed.empty() || placed.front().startMs / 1000 != 0)
		chapters.push_back({0, QStringLiteral("Start")});
	for (const PlacedMarker &marker : placed) {
		const qint64 seconds = marker.startMs / 1000;
		if (!chapters.empty() && seconds - chapters.back().seconds < minimumChapterSeconds) {
			result.leaveOut(marker.label,
					QStringLiteral("less than 10 seconds after the chapter before it"));
			continue;
		}
		chapters.push_back({seconds, marker.title()});
	}

	if (int(chapters.size()) < minimumChapters) {
		result.failure = QStringLiteral("YouTube needs at least three chapters, 10 seconds apart, the "
						"first at 00:00; this session gives %1.")
					 .arg(chapters.size());
		return result;
	}
	for (const Chapter &chapter : chapters) {
		result.text += timestamp(chapter.seconds);
		result.text += QLatin1Char(' ');
		result.text += chapter.title;
		result.text += QLatin1Char('\n');
	}
	return result;
}

} // namespace tallyhook
