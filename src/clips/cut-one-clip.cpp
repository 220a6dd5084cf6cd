// One clip cut as soon as it has ended, from a recording that may still be
// growing, at a lower CPU and I/O priority than OBS's own threads.

#include "clips/cut-one-clip.hpp"
#include "clips/clip-copy.hpp"
#include "clips/clip-file-name.hpp"
#include "clips/clip-file-place.hpp"
#include "clips/mkv-clusters.hpp"
#include "clips/mp4-fragments.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace tallyhook {

namespace {

// The calling thread only (Linux keeps both per thread): a nice of 10 and
// the best-effort I/O class's lowest level. Kept for the thread's life: an
// ordinary user may not raise them back.
void lowerThreadPriority()
{
	const pid_t thread = pid_t(syscall(SYS_gettid));
	if (getpriority(PRIO_PROCESS, id_t(thread)) < 10)
		setpriority(PRIO_PROCESS, id_t(thread), 10);
	constexpr int whoProcess = 1;  // IOPRIO_WHO_PROCESS: a thread's id
	constexpr int bestEffort = 2;  // IOPRIO_CLASS_BE
	constexpr int lowest = 7;      // its lowest level
	constexpr int classShift = 13; // IOPRIO_CLASS_SHIFT
	syscall(SYS_ioprio_set, whoProcess, thread, (bestEffort << classShift) | lowest);
}

bool isMovFamily(const QString &path)
{
	const QString suffix = QFileInfo(path).suffix().toLower();
	return suffix == QLatin1String("mp4") || suffix == QLatin1String("mov") || suffix == QLatin1String("m4v");
}

// A growing fragmented mp4, read only around the clip (see
// mp4-fragments.hpp); the whole file when it cannot be.
ClipFailure openAroundClip(const QString &path, const ClipCut &cut, Recording *recording)
{
	// Keyframes further apart than this before START are not looked for.
	const qint64 marginMs = 20000;
	Mp4Window window;
	if (findMp4Window(path, cut.startMs, cut.endMs, marginMs, &window) && window.from > window.moovEnd) {
		// The recording's 0, from its first fragment.
		Recording first;
		if (openRecording(path, &first, openMp4Window(path, window.moovEnd, window.moovEnd, window.firstEnd))
			    .kind == ClipFailureKind::None)
			return openRecording(path, recording,
					     openMp4Window(path, window.moovEnd, window.from, window.to), first.zero);
	}
	return openRecording(path, recording);
}

// The part of the cut that lies in one file of the recording, in that file's
// times; the chapters outside it left out.
ClipCut cutInPart(const ClipCut &cut, qint64 partStartMs, qint64 partEndMs, int partNumber, int parts)
{
	ClipCut part = cut;
	part.startMs = qMax(cut.startMs, partStartMs) - partStartMs;
	part.endMs = qMin(cut.endMs, partEndMs) - partStartMs;
	part.chapters.clear();
	for (const ClipChapter &chapter : cut.chapters)
		if (chapter.startMs >= partStartMs && chapter.startMs < partEndMs)
			part.chapters.append({chapter.startMs - partStartMs, chapter.title});
	if (parts > 1) {
		const QFileInfo name(cut.fileName);
		part.fileName =
			QStringLiteral("%1 part %2.%3").arg(name.completeBaseName()).arg(partNumber).arg(name.suffix());
	}
	return part;
}

struct PartResult {
	OneClipState state = OneClipState::Failed;
	ClipWritten written;
	ClipFailure failure;
	qint64 writtenUpToMs = -1;
};

PartResult cutPart(const QString &recordingPath, bool growing, const ClipCut &cut, const QString &folder,
		   qint64 partStartMs, ClipProgress &progress, OneClipResult *whole)
{
	PartResult result;
	if (growing && isMovFamily(recordingPath) && !readableWhileWritten(recordingPath)) {
		result.failure = clipFailure(ClipFailureKind::NotWhileRecording, cut.label, recordingPath,
					     QFileInfo(recordingPath).suffix().toLower() == QLatin1String("mov")
						     ? QStringLiteral("mov")
						     : QStringLiteral("mp4"));
		return result;
	}
	Recording recording;
	result.failure = growing && isMovFamily(recordingPath) ? openAroundClip(recordingPath, cut, &recording)
							       : openRecording(recordingPath, &recording);
	if (result.failure.kind != ClipFailureKind::None) {
		// Only its first bytes are written yet (OBS has just begun).
		if (growing && (result.failure.kind == ClipFailureKind::NotAVideo ||
				result.failure.kind == ClipFailureKind::IndexMissing)) {
			result.state = OneClipState::NotYetOnDisk;
			result.failure = {};
		}
		result.failure.label = cut.label;
		return result;
	}
	whole->streamsLeftOut = recording.streamsLeftOut;
	if (recording.container == QLatin1String("mkv") || recording.container == QLatin1String("webm"))
		indexMkvClusters(recording, recordingPath);
	whole->recordingCutShort = whole->recordingCutShort || (recording.unfinished && !growing);

	const ClipStart start = findClipStart(recording, cut.startMs, cut.endMs);
	if (!start.found) {
		if (growing) {
			result.state = OneClipState::NotYetOnDisk;
			return result;
		}
		result.failure = clipFailure(ClipFailureKind::NotAVideo, cut.label, recordingPath, recording.container);
		return result;
	}

	// The disk the recording needs: never take it.
	struct statvfs disk = {};
	if (statvfs(QFile::encodeName(folder).constData(), &disk) == 0) {
		const qint64 diskBytes = qint64(disk.f_blocks) * qint64(disk.f_frsize);
		const qint64 freeBytes = qint64(disk.f_bavail) * qint64(disk.f_frsize);
		const qint64 margin = clipRoomMargin(diskBytes);
		if (freeBytes - start.bytes < margin) {
			result.failure = clipFailure(ClipFailureKind::NoRoom, cut.label, folder);
			result.failure.neededBytes = start.bytes;
			result.failure.freeBytes = freeBytes;
			result.failure.marginBytes = margin;
			return result;
		}
	}
	progress.setTotal(progress.total() + start.bytes);

	const QString partPath = partFilePath(folder, cut.fileName);
	const ClipCopy copy = copyClip(recording, cut, start, partPath, progress);
	const QString wanted = QDir(folder).filePath(cut.fileName);
	if (copy.failure != ClipFailureKind::None) {
		QFile::remove(partPath);
		result.failure = clipFailure(copy.failure, cut.label, wanted);
		result.failure.reason = copy.refusal;
		return result;
	}
	// Not every frame up to END (and the later ones it needs) is written yet.
	if (growing && copy.endCutShort) {
		QFile::remove(partPath);
		result.state = OneClipState::NotYetOnDisk;
		result.writtenUpToMs = partStartMs + copy.endMs;
		return result;
	}
	whole->recordingCutShort = whole->recordingCutShort || (copy.readBroken && !growing);
	int error = 0;
	const QString path = placeClipFile(partPath, folder, cut.fileName, &error);
	if (path.isEmpty()) {
		QFile::remove(partPath);
		result.failure = clipFailure(error == ENOSPC ? ClipFailureKind::DiskFull : ClipFailureKind::WriteFailed,
					     cut.label, wanted);
		return result;
	}
	result.state = OneClipState::Written;
	result.written = {cut.label,
			  path,
			  partStartMs + cut.startMs,
			  partStartMs + start.keyframeMs,
			  partStartMs + copy.endMs,
			  cut.estimated,
			  copy.endCutShort,
			  copy.chaptersNotHeld};
	return result;
}

} // namespace

qint64 clipRoomMargin(qint64 diskBytes)
{
	return qMin<qint64>(2000LL * 1000 * 1000, diskBytes / 20);
}

OneClipResult cutOneClip(const OneClipRequest &request, ClipProgress &progress)
{
	lowerThreadPriority();
	OneClipResult result;
	const ClipCut &cut = request.cut;
	// The parts the clip lies in.
	QList<int> touched;
	for (int i = 0; i < request.parts.size(); ++i) {
		const qint64 from = request.parts.at(i).startMs;
		const qint64 to = i + 1 < request.parts.size() ? request.parts.at(i + 1).startMs : INT64_MAX;
		if (cut.startMs < to && cut.endMs > from)
			touched.append(i);
	}
	if (touched.isEmpty()) {
		result.failure = clipFailure(ClipFailureKind::RecordingMissing, cut.label,
					     request.parts.isEmpty() ? QString() : request.parts.first().path);
		return result;
	}
	const bool folderMade = !QFileInfo::exists(request.folder);
	if (folderMade && !QDir().mkpath(request.folder)) {
		result.failure = clipFailure(ClipFailureKind::WriteFailed, cut.label, request.folder);
		return result;
	}
	for (int n = 0; n < touched.size(); ++n) {
		const int i = touched.at(n);
		const qint64 from = request.parts.at(i).startMs;
		const qint64 to = i + 1 < request.parts.size() ? request.parts.at(i + 1).startMs : INT64_MAX;
		const bool last = i + 1 == request.parts.size();
		const ClipCut part = cutInPart(cut, from, to, n + 1, int(touched.size()));
		if (request.growing && last && request.sizeAtEnd >= 0 &&
		    QFileInfo(request.parts.at(i).path).size() <= request.sizeAtEnd) {
			result.state = OneClipState::NotYetOnDisk;
			break;
		}
		const PartResult done = cutPart(request.parts.at(i).path, request.growing && last, part, request.folder,
						from, progress, &result);
		if (done.state != OneClipState::Written) {
			// All or nothing: the parts written already go again.
			for (const ClipWritten &written : result.written)
				QFile::remove(written.path);
			result.written.clear();
			result.state = done.state;
			result.failure = done.failure;
			result.writtenUpToMs = done.writtenUpToMs;
			break;
		}
		result.written.append(done.written);
		result.state = OneClipState::Written;
	}
	if (folderMade && result.written.isEmpty())
		QDir().rmdir(request.folder);
	return result;
}

} // namespace tallyhook
