// One clip cut as soon as it has ended, from a recording that may still be
// growing, at a lower CPU and I/O priority than OBS's own threads.

#include "clips/cut-one-clip.hpp"
#include "clips/clip-copy.hpp"
#include "clips/clip-file-name.hpp"
#include "clips/clip-file-place.hpp"
#include "clips/mkv-clusters.hpp"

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
	constexpr int whoProcess = 1;   // IOPRIO_WHO_PROCESS: a thread's id
	constexpr int bestEffort = 2;   // IOPRIO_CLASS_BE
	constexpr int lowest = 7;       // its lowest level
	constexpr int classShift = 13;  // IOPRIO_CLASS_SHIFT
	syscall(SYS_ioprio_set, whoProcess, thread, (bestEffort << classShift) | lowest);
}

bool isMovFamily(const QString &path)
{
	const QString suffix = QFileInfo(path).suffix().toLower();
	return suffix == QLatin1String("mp4") || suffix == QLatin1String("mov") || suffix == QLatin1String("m4v");
}

// A box's header at `position`: its type and where it ends (-1: to the
// file's end); false when the file holds none there (yet).
bool readBox(int fd, int64_t position, uint32_t *type, int64_t *end, int64_t *contents)
{
	uint8_t header[16];
	if (pread(fd, header, 8, position) != 8)
		return false;
	uint64_t size = (uint64_t(header[0]) << 24) | (uint64_t(header[1]) << 16) | (uint64_t(header[2]) << 8) | header[3];
	*type = (uint32_t(header[4]) << 24) | (uint32_t(header[5]) << 16) | (uint32_t(header[6]) << 8) | header[7];
	*contents = position + 8;
	if (size == 1) {
		if (pread(fd, header + 8, 8, position + 8) != 8)
			return false;
		size = 0;
		for (int i = 8; i < 16; ++i)
			size = (size << 8) | header[i];
		*contents = position + 16;
	}
	if (size != 0 && size < uint64_t(*contents - position))
		return false;
	*end = size == 0 ? -1 : position + int64_t(size);
	return true;
}

constexpr uint32_t boxType(const char (&name)[5])
{
	return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
	       (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}

// An mp4 or mov that can be read while it is written: its moov comes first
// and says that fragments follow (mvex), as OBS's Hybrid MP4 and a
// fragmented mp4 do. A plain one has its moov only once the recording
// stops.
bool readableWhileWritten(const QString &path)
{
	const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	bool fragmented = false;
	int64_t position = 0;
	for (int boxes = 0; boxes < 64; ++boxes) {
		uint32_t type = 0;
		int64_t end = 0;
		int64_t contents = 0;
		if (!readBox(fd, position, &type, &end, &contents))
			break;
		if (type == boxType("moov")) {
			for (int64_t child = contents; end < 0 || child < end;) {
				uint32_t childType = 0;
				int64_t childEnd = 0;
				int64_t childContents = 0;
				if (!readBox(fd, child, &childType, &childEnd, &childContents) || childEnd < 0)
					break;
				if (childType == boxType("mvex")) {
					fragmented = true;
					break;
				}
				child = childEnd;
			}
			break;
		}
		if (type == boxType("mdat") || end < 0)
			break;
		position = end;
	}
	close(fd);
	return fragmented;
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
		part.fileName = QStringLiteral("%1 part %2.%3").arg(name.completeBaseName()).arg(partNumber).arg(name.suffix());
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
	result.failure = openRecording(recordingPath, &recording);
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
	result.written = {cut.label,    path,         partStartMs + cut.startMs, partStartMs + start.keyframeMs,
			  partStartMs + copy.endMs, cut.estimated, copy.endCutShort, copy.chaptersNotHeld};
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
		const PartResult done =
			cutPart(request.parts.at(i).path, request.growing && last, part, request.folder, from, progress, &result);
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
