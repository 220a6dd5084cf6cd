// The clip files' report in English, for the command line.

#include "clips/clip-files.hpp"
#include "export/export-report-text.hpp"
#include "model/time-text.hpp"

namespace tallyhook {

QString byteText(qint64 bytes, QChar decimalPoint)
{
	if (bytes >= 1000LL * 1000 * 1000)
		return QStringLiteral("%1 GB").arg(
			QString::number(double(bytes) / 1e9, 'f', 1).replace(QLatin1Char('.'), decimalPoint));
	return QStringLiteral("%1 MB").arg(QString::number((bytes + 500000) / 1000000));
}

namespace {

QString failureText(const ClipFailure &failure)
{
	switch (failure.kind) {
	case ClipFailureKind::None:
		break;
	case ClipFailureKind::RecordingMissing:
		return QStringLiteral("The recording is not at %1 (nor beside the notes file): was it moved or "
				      "deleted?")
			.arg(failure.path);
	case ClipFailureKind::NotAVideo:
		if (failure.container.isEmpty())
			return QStringLiteral("%1 is not a video that can be read.").arg(failure.path);
		return QStringLiteral("%1 holds no video (its container is %2).").arg(failure.path, failure.container);
	case ClipFailureKind::ContainerNotWritable:
		return QStringLiteral("The container of %1, %2, cannot be written back; clips are cut from "
				      "mkv, mp4, mov, flv and ts recordings.")
			.arg(failure.path, failure.container);
	case ClipFailureKind::IndexMissing:
		return QStringLiteral("%1 (%2) has no index (moov), as when OBS stops before it finishes "
				      "the file: it cannot be cut.")
			.arg(failure.path, failure.container);
	case ClipFailureKind::DiskFull:
		return QStringLiteral("The disk is full: %1 was not written to %2, and no part of it is left.")
			.arg(failure.label, failure.path);
	case ClipFailureKind::MuxerRefused:
		return QStringLiteral("%1 could not be cut into %2: FFmpeg's muxer refused it (%3); no part of it "
				      "is left.")
			.arg(failure.label, failure.path, failure.reason);
	case ClipFailureKind::NotWhileRecording:
		return QStringLiteral("%1 is a plain %2 that OBS is still writing: it has no index until the "
				      "recording stops, so its clips are cut after the stop. To cut clips while "
				      "recording, choose mkv or Hybrid MP4 in OBS's output settings.")
			.arg(failure.path, failure.container);
	case ClipFailureKind::NoRoom:
		return QStringLiteral("%1 was not cut: after its %2 the disk of %3 would keep %4 free, less than "
				      "the %5 kept for the recording.")
			.arg(failure.label, byteText(failure.neededBytes), failure.path,
			     byteText(qMax<qint64>(failure.freeBytes - failure.neededBytes, 0)),
			     byteText(failure.marginBytes));
	case ClipFailureKind::WriteFailed:
		return QStringLiteral("%1 could not be written to %2; no part of it is left.")
			.arg(failure.label, failure.path);
	case ClipFailureKind::Cancelled:
		return QStringLiteral("Cancelled while cutting %1; no part of it is left.").arg(failure.label);
	}
	return QString();
}

QString seconds(qint64 ms)
{
	return QString::number(double(ms) / 1000.0, 'f', 1);
}

QString startText(const ClipWritten &clip)
{
	const qint64 before = clip.startMs - clip.cutStartMs;
	switch (clipStartPlace(clip)) {
	case ClipStartPlace::Before:
		return QStringLiteral("%1 starts %2 s before its START, at a keyframe")
			.arg(clip.label, seconds(before));
	case ClipStartPlace::After:
		return QStringLiteral("%1 starts %2 s after its START, at the recording's first keyframe after it")
			.arg(clip.label, seconds(-before));
	case ClipStartPlace::AtStart:
		break;
	}
	return QStringLiteral("%1 starts at its START, at a keyframe").arg(clip.label);
}

} // namespace

ClipStartPlace clipStartPlace(const ClipWritten &clip)
{
	// Shorter than this, a start is "at its START".
	const qint64 sameStartMs = 50;
	const qint64 before = clip.startMs - clip.cutStartMs;
	if (before >= sameStartMs)
		return ClipStartPlace::Before;
	if (before <= -sameStartMs)
		return ClipStartPlace::After;
	return ClipStartPlace::AtStart;
}

QStringList englishClipFilesReport(const ClipFilesResult &result)
{
	QStringList lines;
	if (result.failure.kind != ClipFailureKind::None)
		lines.append(failureText(result.failure));
	ExportResult plan;
	plan.leftOut = result.leftOut;
	plan.failure = result.planFailure;
	lines += englishExportReport(plan);
	if (result.recordingCutShort)
		lines.append(QStringLiteral("The recording was not finished (as when OBS stops suddenly): it was read "
					    "as far as it could be read"));
	for (const StreamLeftOut &stream : result.streamsLeftOut)
		lines.append(QStringLiteral("Left out stream %1 (%2): the clips' container cannot hold it")
				     .arg(stream.index)
				     .arg(stream.codec));
	if (!result.afterTheEnd.isEmpty())
		lines.append(QStringLiteral("No file for %1: the recording has no video from its START on")
				     .arg(result.afterTheEnd.join(QStringLiteral(", "))));
	for (const ClipWritten &clip : result.written) {
		lines.append(startText(clip));
		if (clip.estimated)
			lines.append(
				QStringLiteral("%1 is cut at an estimated time (~), as it stands").arg(clip.label));
		if (clip.endCutShort)
			lines.append(QStringLiteral("%1 ends at %2, where the recording ends, before its END")
					     .arg(clip.label, formatTime(clip.endMs)));
		if (clip.chaptersNotHeld > 0)
			lines.append(QStringLiteral("%1: its file's container holds no chapters; %2 %3 inside it")
					     .arg(clip.label)
					     .arg(clip.chaptersNotHeld)
					     .arg(clip.chaptersNotHeld == 1 ? QStringLiteral("mark is")
									    : QStringLiteral("marks are")));
	}
	return lines;
}

} // namespace tallyhook
