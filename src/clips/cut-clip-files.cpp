// Cutting the clips of a plan out of the recording, one file after the
// other, each whole or not at all.

#include "clips/clip-copy.hpp"
#include "clips/clip-file-place.hpp"
#include "clips/clip-files.hpp"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <vector>

namespace tallyhook {

ClipFilesResult cutClipFiles(const ClipPlan &plan, ClipProgress &progress)
{
	ClipFilesResult result;
	result.leftOut = plan.leftOut;
	result.planFailure = plan.failure;
	if (!plan.ok())
		return result;
	Recording recording;
	result.failure = openRecording(plan.recordingPath, &recording);
	if (!result.ok())
		return result;
	result.streamsLeftOut = recording.streamsLeftOut;
	result.recordingCutShort = recording.unfinished;

	// Where every clip starts, and the bytes they hold for the progress's
	// total, before the first is written.
	std::vector<ClipStart> starts;
	starts.reserve(size_t(plan.cuts.size()));
	qint64 total = 0;
	for (const ClipCut &cut : plan.cuts) {
		if (progress.cancelled()) {
			result.failure = clipFailure(ClipFailureKind::Cancelled, cut.label, QString());
			return result;
		}
		starts.push_back(findClipStart(recording, cut.startMs, cut.endMs));
		result.recordingCutShort = result.recordingCutShort || starts.back().readBroken;
		total += starts.back().bytes;
	}
	progress.setTotal(total);

	const bool folderMade = !QFileInfo::exists(plan.folder);
	if (folderMade && !QDir().mkpath(plan.folder)) {
		result.failure = clipFailure(ClipFailureKind::WriteFailed, plan.cuts.first().label, plan.folder);
		return result;
	}
	for (int i = 0; i < plan.cuts.size(); ++i) {
		const ClipCut &cut = plan.cuts.at(i);
		const ClipStart &start = starts[size_t(i)];
		if (!start.found) {
			result.afterTheEnd.append(cut.label);
			continue;
		}
		const QString partPath = partFilePath(plan.folder, cut.fileName);
		const ClipCopy copy = copyClip(recording, cut, start, partPath, progress);
		result.recordingCutShort = result.recordingCutShort || copy.readBroken;
		if (copy.failure != ClipFailureKind::None) {
			QFile::remove(partPath);
			result.failure = clipFailure(copy.failure, cut.label, QDir(plan.folder).filePath(cut.fileName));
			result.failure.reason = copy.refusal;
			break;
		}
		int error = 0;
		const QString path = placeClipFile(partPath, plan.folder, cut.fileName, &error);
		if (path.isEmpty()) {
			QFile::remove(partPath);
			result.failure =
				clipFailure(error == ENOSPC ? ClipFailureKind::DiskFull : ClipFailureKind::WriteFailed,
					    cut.label, QDir(plan.folder).filePath(cut.fileName));
			break;
		}
		result.written.append({cut.label, path, cut.startMs, start.keyframeMs, copy.endMs, cut.estimated,
				       copy.endCutShort, copy.chaptersNotHeld});
	}
	// Nothing left behind: the folder goes again when it holds no clip.
	if (folderMade && result.written.isEmpty())
		QDir().rmdir(plan.folder);
	return result;
}

} // namespace tallyhook
