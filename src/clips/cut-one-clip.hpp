#pragma once

// One clip cut as soon as it has ended: from a recording that OBS may still
// be writing (mkv, Hybrid MP4), from a recording split into parts, or from
// the replay buffer's saved file. Runs on the caller's thread (never OBS's
// UI thread), at a lower CPU and I/O priority while it runs; reports to and
// stops through a ClipProgress as cutClipFiles does.

#include "clips/clip-files.hpp"

#include <QList>
#include <QString>

namespace tallyhook {

// One file of a recording: OBS's "split file" makes several, one after the
// other.
struct RecordingPart {
	QString path;
	qint64 startMs = 0; // where the part starts, in the session's times
};

struct OneClipRequest {
	// The recording's files in order; usually one. A clip that lies across
	// a split is cut into one file for each part it touches, named
	// "... Clip 3 part 2 ...": the parts may differ in their streams.
	QList<RecordingPart> parts;
	QString folder; // where the clip files go (made when missing)
	ClipCut cut;    // as planClipFiles gives it, in the session's times
	// OBS is still writing the last part: it is read only as far as it has
	// been written, and a plain mp4 or mov is not cut (NotWhileRecording).
	bool growing = false;
	// The size of the last part when START and END were pressed, when known
	// (-1: not known). END's frames come after its press: while the file is
	// no larger than `sizeAtEnd`, the clip is NotYetOnDisk without a look
	// inside. Where START lies is found from the file's own structure (mkv
	// clusters, mp4 fragments), so `sizeAtStart` is only kept for the caller.
	qint64 sizeAtStart = -1;
	qint64 sizeAtEnd = -1;
};

enum class OneClipState {
	Written,      // every file of the clip is written whole
	NotYetOnDisk, // the recording does not hold END yet (nor the frames END needs): try again later
	Failed,       // `failure` says why
};

struct OneClipResult {
	OneClipState state = OneClipState::Failed;
	QList<ClipWritten> written; // one per part the clip touches (usually one)
	ClipFailure failure;        // when Failed; its `path` names the file it is about
	QList<StreamLeftOut> streamsLeftOut;
	// NotYetOnDisk: how far the recording's video goes, in the session's
	// times (-1: not even its headers yet).
	qint64 writtenUpToMs = -1;
	bool recordingCutShort = false; // read as far as it could be read
};

// Cuts `request.cut`. Never leaves a partial file: on failure, cancel or
// NotYetOnDisk nothing of the clip is in the folder. The recording is opened
// read-only and never locked. Refuses (NoRoom) when the disk of the folder
// would keep less than clipRoomMargin() free after the clip.
OneClipResult cutOneClip(const OneClipRequest &request, ClipProgress &progress);

// The free space a cut leaves on the disk at least: 2 GB or 5 % of the
// disk, whichever is smaller.
qint64 clipRoomMargin(qint64 diskBytes);

} // namespace tallyhook
