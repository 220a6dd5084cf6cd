#pragma once

// Small recordings made at test time with the ffmpeg program: video whose
// frames tell their number (luma: number mod 50, blue: number / 50), a
// keyframe every 2 s, and two audio tracks.

#include "model/session.hpp"
#include "tests/support/marker-builders.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace tallyhook {

inline QStringList frameSource(int seconds)
{
	const QString length = QString::number(seconds);
	return {"-f",
		"lavfi",
		"-i",
		"color=black:size=64x64:rate=30:duration=" + length + ",geq=lum='16+mod(N,50)*4':cb='64+floor(N/50)*8':cr=128",
		"-f",
		"lavfi",
		"-i",
		"sine=frequency=440:duration=" + length,
		"-f",
		"lavfi",
		"-i",
		"sine=frequency=880:duration=" + length};
}

inline QStringList frameCodecs()
{
	return {"-c:v", "libx264",       "-crf", "5",   "-g", "60",   "-keyint_min",
		"60",   "-sc_threshold", "0",    "-bf", "2",  "-c:a", "aac"};
}

// Runs the ffmpeg program; its error output, empty when it went well.
inline QString runFfmpeg(const QStringList &arguments, const QString &standardOutput = QString())
{
	QProcess process;
	if (!standardOutput.isEmpty())
		process.setStandardOutputFile(standardOutput);
	process.start("ffmpeg", QStringList{"-v", "error", "-y", "-nostdin"} + arguments);
	if (!process.waitForFinished(120000))
		return "ffmpeg did not finish";
	const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
	if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
		return errors.isEmpty() ? QStringLiteral("ffmpeg failed") : errors;
	return QString();
}

// A recording of `seconds` with video and both audio tracks at `path`;
// `extra` goes before the file name (a muxer's options).
inline QString makeRecording(const QString &path, int seconds, const QStringList &extra = {})
{
	return runFfmpeg(frameSource(seconds) + QStringList{"-map", "0", "-map", "1", "-map", "2"} + frameCodecs() +
			 extra + QStringList{path});
}

inline Session clipSession(const QString &recording, const QList<QPair<int, int>> &clipSeconds)
{
	Session session;
	session.recordingPath = recording;
	session.notesPath =
		QFileInfo(recording).dir().filePath(QFileInfo(recording).completeBaseName() + " time notes.txt");
	for (const auto &clip : clipSeconds)
		add(session, MarkerType::Clip, point(TimeQuality::Exact, clip.first * 1000),
		    point(TimeQuality::Exact, clip.second * 1000));
	return session;
}

// The files in `folder`, hidden ones (a clip's ".part") too.
inline QStringList filesIn(const QString &folder)
{
	return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace tallyhook
