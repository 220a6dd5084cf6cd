// The chapter lines of a YouTube video description. YouTube's rules: the
// first chapter starts at 00:00, there are at least three, in ascending
// order, and each is at least ten seconds long. A description holds at most
// 5,000 bytes and no "<" or ">".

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

struct Chapter {
	QString label; // empty for the added "Start"
	QString line;
	bool bracketsRemoved;
};

Chapter chapter(qint64 seconds, const PlacedMarker &marker)
{
	QString note = marker.marker->noteText();
	const auto before = note.size();
	note.remove(QLatin1Char('<'));
	note.remove(QLatin1Char('>'));
	return {marker.label, timestamp(seconds) + QLatin1Char(' ') + marker.titleWithNote(note) + QLatin1Char('\n'),
		note.size() != before};
}

} // namespace

ExportResult exportYoutubeChapters(const Session &session)
{
	ExportResult result;
	const std::vector<PlacedMarker> placed = placedMarkers(session, &result);
	result.fail(placementFailure(session, placed.size()));
	if (!result.ok())
		return result;

	// YouTube reads whole seconds; the rules are checked on what it reads.
	std::vector<Chapter> chapters;
	chapters.reserve(placed.size() + 1);
	qint64 previous = 0;
	if (placed.front().startMs / 1000 != 0)
		chapters.push_back({QString(), QStringLiteral("00:00 Start\n"), false});
	for (const PlacedMarker &marker : placed) {
		const qint64 seconds = marker.startMs / 1000;
		if (!chapters.empty() && seconds - previous < minimumChapterSeconds) {
			result.leaveOut(marker.label, LeftOutReason::TooCloseToChapterBefore);
			continue;
		}
		chapters.push_back(chapter(seconds, marker));
		previous = seconds;
	}
	if (int(chapters.size()) < minimumChapters) {
		result.fail(ExportFailureKind::TooFewChapters, int(chapters.size()));
		return result;
	}

	// The lines in time order as far as they fit; leaving out from the end
	// keeps the first at 00:00 and the spacing of the others.
	size_t fitting = 0;
	int bytes = 0;
	for (const Chapter &c : chapters) {
		const int lineBytes = c.line.toUtf8().size();
		if (bytes + lineBytes > youtubeDescriptionBytes)
			break;
		bytes += lineBytes;
		++fitting;
	}
	if (int(fitting) < minimumChapters) {
		int firstBytes = 0;
		for (int i = 0; i < minimumChapters; ++i)
			firstBytes += chapters[size_t(i)].line.toUtf8().size();
		result.fail(ExportFailureKind::FirstChaptersTooLong, firstBytes);
		return result;
	}
	for (size_t i = fitting; i < chapters.size(); ++i)
		result.leaveOut(chapters[i].label, LeftOutReason::PastDescriptionLimit);
	if (fitting < chapters.size())
		result.notes.append({ExportNoteKind::DescriptionCut, int(chapters.size() - fitting), {}});

	ExportNote brackets{ExportNoteKind::AngleBracketsRemoved, 0, {}};
	result.text.reserve(bytes);
	for (size_t i = 0; i < fitting; ++i) {
		result.text += chapters[i].line;
		if (chapters[i].bracketsRemoved)
			brackets.labels.append(chapters[i].label);
	}
	brackets.count = int(brackets.labels.size());
	if (!brackets.labels.isEmpty())
		result.notes.append(brackets);
	return result;
}

} // namespace tallyhook
