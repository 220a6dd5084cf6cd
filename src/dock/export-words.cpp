#include "dock/export-words.hpp"
#include "dock/panel-words.hpp"
#include "host/module-text.hpp"

#include <QRegularExpression>

namespace tallyhook {

namespace {

// One text for one, another for more: "1 marker", "3 markers".
QString counted(const char *one, const char *many, int count)
{
	return text(count == 1 ? one : many).arg(count);
}

} // namespace

// An export names markers as the notes file does ("Clip 2"); the panel as
// the user's language does.
QString shownLabel(const QString &fileLabel)
{
	static const QRegularExpression label(QStringLiteral("^(Clip|Mark) (\\d+)$"));
	const QRegularExpressionMatch match = label.match(fileLabel);
	if (!match.hasMatch())
		return fileLabel;
	return markerName(match.captured(1) == QLatin1String("Mark") ? MarkerType::Mark : MarkerType::Clip,
			  match.captured(2).toInt());
}

namespace {

// "Mark 1, Mark 2, Mark 3, Mark 4, Mark 5, and 2 more"
QString labelList(const QStringList &labels)
{
	QStringList parts;
	for (const QString &label : labels.mid(0, namedLabels))
		parts.append(shownLabel(label));
	if (labels.size() > namedLabels)
		parts.append(text("Tallyhook.ExportReport.AndMore").arg(labels.size() - namedLabels));
	return parts.join(text("Tallyhook.List.Separator"));
}

} // namespace

QString exportFailureWords(const ExportFailure &failure)
{
	switch (failure.kind) {
	case ExportFailureKind::None:
		break;
	case ExportFailureKind::NoMarkers:
		return text("Tallyhook.ExportReport.NoMarkers");
	case ExportFailureKind::NothingPlaceable:
		return text("Tallyhook.ExportReport.NothingPlaceable");
	case ExportFailureKind::NoVideoToCut:
		return text("Tallyhook.ExportReport.NoVideoToCut");
	case ExportFailureKind::NoClipToCut:
		return text("Tallyhook.ExportReport.NoClipToCut");
	case ExportFailureKind::TooFewChapters:
		return text("Tallyhook.ExportReport.TooFewChapters").arg(failure.count);
	case ExportFailureKind::FirstChaptersTooLong:
		return text("Tallyhook.ExportReport.FirstChaptersTooLong").arg(failure.count);
	}
	return QString();
}

namespace {

QString reasonWords(LeftOutReason reason)
{
	switch (reason) {
	case LeftOutReason::TimeUnknown:
		return text("Tallyhook.LeftOut.TimeUnknown");
	case LeftOutReason::ClipOpen:
		return text("Tallyhook.LeftOut.ClipOpen");
	case LeftOutReason::StartAndEndUnknown:
		return text("Tallyhook.LeftOut.StartAndEndUnknown");
	case LeftOutReason::StartUnknown:
		return text("Tallyhook.LeftOut.StartUnknown");
	case LeftOutReason::EndUnknown:
		return text("Tallyhook.LeftOut.EndUnknown");
	case LeftOutReason::EndsBeforeStart:
		return text("Tallyhook.LeftOut.EndsBeforeStart");
	case LeftOutReason::ShorterThanAFrame:
		return text("Tallyhook.LeftOut.ShorterThanAFrame");
	case LeftOutReason::OutsideEveryClip:
		return text("Tallyhook.LeftOut.OutsideEveryClip");
	case LeftOutReason::TooCloseToChapterBefore:
		return text("Tallyhook.LeftOut.TooCloseToChapterBefore");
	case LeftOutReason::PastDescriptionLimit:
		return text("Tallyhook.LeftOut.PastDescriptionLimit");
	case LeftOutReason::PastEventLimit:
		return text("Tallyhook.LeftOut.PastEventLimit");
	}
	return QString();
}

} // namespace

QString leftOutWords(const QList<LeftOutMarker> &leftOut)
{
	QStringList parts;
	for (const LeftOutGroup &group : leftOutGroups(leftOut))
		parts.append(
			text("Tallyhook.ExportReport.Group").arg(reasonWords(group.reason), labelList(group.labels)));
	return counted("Tallyhook.ExportReport.LeftOutOne", "Tallyhook.ExportReport.LeftOutMany", int(leftOut.size()))
		.arg(parts.join(QStringLiteral("; ")));
}

namespace {

QString noteWords(const ExportNote &note)
{
	switch (note.kind) {
	case ExportNoteKind::AngleBracketsRemoved:
		return counted("Tallyhook.ExportReport.AnglesOne", "Tallyhook.ExportReport.AnglesMany",
			       int(note.labels.size()))
			.arg(labelList(note.labels));
	case ExportNoteKind::DescriptionCut:
		return counted("Tallyhook.ExportReport.DescriptionCutOne", "Tallyhook.ExportReport.DescriptionCutMany",
			       note.count);
	case ExportNoteKind::SplitIntoFiles:
		return text("Tallyhook.ExportReport.Split").arg(note.count);
	}
	return QString();
}

} // namespace

QString exportFormatTitle(ExportFormat format)
{
	switch (format) {
	case ExportFormat::FfmpegChapters:
		return text("Tallyhook.Export.FfmpegChapters");
	case ExportFormat::YoutubeChapters:
		return text("Tallyhook.Export.YoutubeChapters");
	case ExportFormat::Csv:
		return text("Tallyhook.Export.Csv");
	case ExportFormat::Segments:
		return text("Tallyhook.Export.Segments");
	case ExportFormat::MltProject:
		return text("Tallyhook.Export.MltProject");
	case ExportFormat::Edl:
		return text("Tallyhook.Export.Edl");
	}
	return QString();
}

QStringList exportReportWords(const ExportResult &result)
{
	QStringList lines;
	if (!result.ok())
		lines.append(exportFailureWords(result.failure));
	if (!result.leftOut.isEmpty())
		lines.append(leftOutWords(result.leftOut));
	for (const ExportNote &note : result.notes)
		lines.append(noteWords(note));
	return lines;
}

} // namespace tallyhook
