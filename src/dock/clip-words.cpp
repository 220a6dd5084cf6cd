#include "dock/clip-words.hpp"
#include "dock/export-words.hpp"
#include "host/module-text.hpp"

#include <QDir>

namespace tallyhook {

namespace {

QString nativePath(const QString &path)
{
	return QDir::toNativeSeparators(path);
}

QString failureWords(const ClipFailure &failure)
{
	const QString label = shownLabel(failure.label);
	switch (failure.kind) {
	case ClipFailureKind::None:
		break;
	case ClipFailureKind::RecordingMissing:
		return text("Tallyhook.ClipFiles.RecordingMissing").arg(nativePath(failure.path));
	case ClipFailureKind::NotAVideo:
		if (failure.container.isEmpty())
			return text("Tallyhook.ClipFiles.NotAVideo").arg(nativePath(failure.path));
		return text("Tallyhook.ClipFiles.NotAVideoIn").arg(nativePath(failure.path), failure.container);
	case ClipFailureKind::ContainerNotWritable:
		return text("Tallyhook.ClipFiles.ContainerNotWritableIn")
			.arg(nativePath(failure.path), failure.container);
	case ClipFailureKind::IndexMissing:
		return text("Tallyhook.ClipFiles.IndexMissingIn").arg(nativePath(failure.path), failure.container);
	case ClipFailureKind::DiskFull:
		return text("Tallyhook.ClipFiles.DiskFullAt").arg(label, nativePath(failure.path));
	case ClipFailureKind::MuxerRefused:
		return text("Tallyhook.ClipFiles.MuxerRefused").arg(label, nativePath(failure.path), failure.reason);
	case ClipFailureKind::NotWhileRecording:
		return text("Tallyhook.ClipFiles.NotWhileRecording").arg(nativePath(failure.path), failure.container);
	case ClipFailureKind::NoRoom: {
		const QChar point = text("Tallyhook.ClipFiles.DecimalPoint").at(0);
		return text("Tallyhook.ClipFiles.NoRoom")
			.arg(label, byteText(failure.neededBytes, point), nativePath(failure.path),
			     byteText(qMax<qint64>(failure.freeBytes - failure.neededBytes, 0), point),
			     byteText(failure.marginBytes, point));
	}
	case ClipFailureKind::WriteFailed:
		return text("Tallyhook.ClipFiles.WriteFailed").arg(label, nativePath(failure.path));
	case ClipFailureKind::Cancelled:
		return text("Tallyhook.ClipFiles.Cancelled").arg(label);
	}
	return QString();
}

// "1.4"
QString seconds(qint64 ms)
{
	return QString::number(double(ms) / 1000.0, 'f', 1);
}

// "Clip 3 starts 1.4 s before its START, at a keyframe"
QString startWords(const ClipWritten &clip)
{
	const QString label = shownLabel(clip.label);
	const qint64 earlierMs = clip.startMs - clip.cutStartMs;
	switch (clipStartPlace(clip)) {
	case ClipStartPlace::Before:
		return text("Tallyhook.ClipFiles.StartsEarlier").arg(label, seconds(earlierMs));
	case ClipStartPlace::After:
		return text("Tallyhook.ClipFiles.StartsLater").arg(label, seconds(-earlierMs));
	case ClipStartPlace::AtStart:
		break;
	}
	return text("Tallyhook.ClipFiles.StartsAtStart").arg(label);
}

} // namespace

QStringList clipFilesWords(const ClipFilesResult &result, const QString &folder)
{
	QStringList lines;
	if (result.planFailure.kind != ExportFailureKind::None)
		lines.append(exportFailureWords(result.planFailure));
	if (result.failure.kind != ClipFailureKind::None)
		lines.append(failureWords(result.failure));

	const int written = int(result.written.size());
	if (written > 0)
		lines.append(text(written == 1 ? "Tallyhook.ClipFiles.WroteOne" : "Tallyhook.ClipFiles.WroteMany")
				     .arg(QString::number(written), nativePath(folder)));
	for (const ClipWritten &clip : result.written) {
		lines.append(startWords(clip));
		if (clip.estimated)
			lines.append(text("Tallyhook.ClipFiles.Estimated").arg(shownLabel(clip.label)));
		if (clip.endCutShort)
			lines.append(text("Tallyhook.ClipFiles.EndCutShort").arg(shownLabel(clip.label)));
		if (clip.chaptersNotHeld > 0)
			lines.append(text(clip.chaptersNotHeld == 1 ? "Tallyhook.ClipFiles.ChapterNotHeld"
								    : "Tallyhook.ClipFiles.ChaptersNotHeld")
					     .arg(shownLabel(clip.label), QString::number(clip.chaptersNotHeld)));
	}
	for (const QString &label : result.afterTheEnd)
		lines.append(text("Tallyhook.ClipFiles.AfterTheEnd").arg(shownLabel(label)));
	if (result.recordingCutShort)
		lines.append(text("Tallyhook.ClipFiles.RecordingCutShort"));
	for (const StreamLeftOut &stream : result.streamsLeftOut)
		lines.append(
			text("Tallyhook.ClipFiles.StreamLeftOut").arg(QString::number(stream.index), stream.codec));
	if (!result.leftOut.isEmpty())
		lines.append(leftOutWords(result.leftOut));
	return lines;
}

} // namespace tallyhook
