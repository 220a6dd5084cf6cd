// The clips are cut on a thread of their own while this one shows the
// progress (on a terminal only); Ctrl+C cancels between two packets, so that
// no part of a clip is left behind.

#include "export-cli/clip-files-command.hpp"
#include "clips/clip-files.hpp"

#include <QStringList>

extern "C" {
#include <libavutil/log.h>
}

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <thread>

namespace tallyhook {

namespace {

ClipProgress *runningCut = nullptr;

// FFmpeg's own error lines while cutting: shown when a muxer refused a clip,
// as its reason.
std::mutex ffmpegLinesLock;
QStringList ffmpegLines;

void keepFfmpegErrors(void *, int level, const char *format, va_list arguments)
{
	if (level > AV_LOG_ERROR)
		return;
	char line[1024];
	std::vsnprintf(line, sizeof line, format, arguments);
	const std::lock_guard<std::mutex> lock(ffmpegLinesLock);
	if (ffmpegLines.size() < 20)
		ffmpegLines.append(QString::fromUtf8(line).trimmed());
}

extern "C" void cancelOnSignal(int)
{
	// An atomic store: safe in a signal handler.
	if (runningCut)
		runningCut->cancel();
}

void say(const QString &text)
{
	std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void showProgress(const ClipProgress &progress)
{
	const qint64 total = progress.total();
	if (total <= 0)
		return;
	const qint64 done = qMin(progress.done(), total);
	std::fprintf(stderr, "\rCutting clips: %3d%% (%lld of %lld MB)", int(done * 100 / total),
		     static_cast<long long>(done >> 20), static_cast<long long>(total >> 20));
	std::fflush(stderr);
}

ExitCode exitCode(const ClipFilesResult &result)
{
	if (result.planFailure.kind != ExportFailureKind::None)
		return ExitCode::NotExportable;
	switch (result.failure.kind) {
	case ClipFailureKind::None:
		return ExitCode::Done;
	case ClipFailureKind::RecordingMissing:
	case ClipFailureKind::NotAVideo:
	case ClipFailureKind::ContainerNotWritable:
	case ClipFailureKind::IndexMissing:
	case ClipFailureKind::MuxerRefused:
	case ClipFailureKind::NotWhileRecording:
		return ExitCode::CutFailed;
	case ClipFailureKind::NoRoom:
	case ClipFailureKind::DiskFull:
	case ClipFailureKind::WriteFailed:
		return ExitCode::NotWritten;
	case ClipFailureKind::Cancelled:
		return ExitCode::Interrupted;
	}
	return ExitCode::CutFailed;
}

} // namespace

int cutClipsCommand(const Session &session, const QString &folder)
{
	// What went wrong is in the report; FFmpeg's own lines would mostly
	// repeat it, so they are shown only for a muxer's refusal.
	av_log_set_callback(keepFfmpegErrors);
	const ClipPlan plan = planClipFiles(session, folder);
	ClipProgress progress;
	ClipFilesResult result;

	runningCut = &progress;
	struct sigaction action = {};
	action.sa_handler = cancelOnSignal;
	action.sa_flags = SA_RESTART;
	sigemptyset(&action.sa_mask);
	struct sigaction before = {};
	sigaction(SIGINT, &action, &before);

	std::atomic<bool> finished{false};
	std::thread worker([&] {
		result = cutClipFiles(plan, progress);
		finished.store(true);
	});
	const bool terminal = isatty(STDERR_FILENO);
	bool shown = false;
	while (!finished.load()) {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		if (terminal && progress.total() > 0) {
			showProgress(progress);
			shown = true;
		}
	}
	worker.join();
	sigaction(SIGINT, &before, nullptr);
	runningCut = nullptr;
	if (terminal && (shown || progress.total() > 0)) {
		showProgress(progress);
		std::fputc('\n', stderr);
	}

	QStringList report = englishClipFilesReport(result);
	if (!result.ok() && !report.isEmpty())
		report.first().prepend(QStringLiteral("Clip files: "));
	for (const QString &line : report)
		say(line);
	if (result.failure.kind == ClipFailureKind::MuxerRefused) {
		const std::lock_guard<std::mutex> lock(ffmpegLinesLock);
		for (const QString &line : ffmpegLines)
			say(QStringLiteral("FFmpeg: %1").arg(line));
	}
	for (const ClipWritten &clip : result.written)
		say(QStringLiteral("Wrote %1").arg(clip.path));
	return int(exitCode(result));
}

} // namespace tallyhook
