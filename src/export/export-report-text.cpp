#include "export/export-report-text.hpp"

namespace tallyhook {

namespace {

QString failureText(const ExportFailure &failure)
{
	switch (failure.kind) {
	case ExportFailureKind::None:
		break;
	case ExportFailureKind::NoMarkers:
		return QStringLiteral("The session has no markers.");
	case ExportFailureKind::NothingPlaceable:
		return QStringLiteral("No marker has a known place in the video.");
	case ExportFailureKind::NoVideoToCut:
		return QStringLiteral("A stream that was not recorded has no video to cut.");
	case ExportFailureKind::NoClipToCut:
		return QStringLiteral("There is no clip with a known start and end to cut.");
	case ExportFailureKind::TooFewChapters:
		return QStringLiteral("YouTube needs at least three chapters, 10 seconds apart, the first at 00:00; "
				      "this session gives %1.")
			.arg(failure.count);
	case ExportFailureKind::FirstChaptersTooLong:
		return QStringLiteral("YouTube takes at most 5,000 bytes of chapters in a description; the first "
				      "three chapters of this session take %1.")
			.arg(failure.count);
	}
	return QString();
}

QString reasonText(LeftOutReason reason)
{
	switch (reason) {
	case LeftOutReason::TimeUnknown:
		return QStringLiteral("its time is unknown");
	case LeftOutReason::ClipOpen:
		return QStringLiteral("the clip is still open");
	case LeftOutReason::StartAndEndUnknown:
		return QStringLiteral("its start and end are unknown");
	case LeftOutReason::StartUnknown:
		return QStringLiteral("its start is unknown");
	case LeftOutReason::EndUnknown:
		return QStringLiteral("its end is unknown");
	case LeftOutReason::EndsBeforeStart:
		return QStringLiteral("it ends before it starts");
	case LeftOutReason::ShorterThanAFrame:
		return QStringLiteral("the clip is shorter than one frame");
	case LeftOutReason::OutsideEveryClip:
		return QStringLiteral("the mark is outside every clip");
	case LeftOutReason::TooCloseToChapterBefore:
		return QStringLiteral("less than 10 seconds after the chapter before it");
	case LeftOutReason::PastDescriptionLimit:
		return QStringLiteral("past the 5,000 bytes of a YouTube description");
	case LeftOutReason::PastEventLimit:
		return QStringLiteral("past the 999 events of an EDL, in one clip");
	}
	return QString();
}

// "Mark 1, Mark 2, Mark 3, Mark 4, Mark 5, and 2 more"
QString labelList(const QStringList &labels)
{
	QStringList parts = labels.mid(0, namedLabels);
	if (labels.size() > namedLabels)
		parts.append(QStringLiteral("and %1 more").arg(labels.size() - namedLabels));
	return parts.join(QStringLiteral(", "));
}

QString leftOutText(const QList<LeftOutMarker> &leftOut)
{
	QStringList parts;
	for (const LeftOutGroup &group : leftOutGroups(leftOut))
		parts.append(QStringLiteral("%1 (%2)").arg(reasonText(group.reason), labelList(group.labels)));
	const int count = int(leftOut.size());
	return QStringLiteral("Left out %1 %2: %3")
		.arg(count)
		.arg(count == 1 ? QStringLiteral("marker") : QStringLiteral("markers"))
		.arg(parts.join(QStringLiteral("; ")));
}

QString noteText(const ExportNote &note)
{
	switch (note.kind) {
	case ExportNoteKind::AngleBracketsRemoved:
		return QStringLiteral("Left < and > out of %1 %2, as YouTube refuses them in a description (%3)")
			.arg(note.labels.size())
			.arg(note.labels.size() == 1 ? QStringLiteral("title") : QStringLiteral("titles"))
			.arg(labelList(note.labels));
	case ExportNoteKind::DescriptionCut:
		return QStringLiteral("The lines end at the 5,000 bytes a YouTube description holds: %1 %2 left out")
			.arg(note.count)
			.arg(note.count == 1 ? QStringLiteral("chapter") : QStringLiteral("chapters"));
	case ExportNoteKind::SplitIntoFiles:
		return QStringLiteral("An EDL holds at most 999 events: split into %1 timelines, each from 01:00:00:00")
			.arg(note.count);
	}
	return QString();
}

} // namespace

QStringList englishExportReport(const ExportResult &result)
{
	QStringList lines;
	if (!result.ok())
		lines.append(failureText(result.failure));
	if (!result.leftOut.isEmpty())
		lines.append(leftOutText(result.leftOut));
	for (const ExportNote &note : result.notes)
		lines.append(noteText(note));
	return lines;
}

} // namespace tallyhook
