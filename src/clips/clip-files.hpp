#pragma once

// Clip files: every placeable clip of a session cut out of its recording
// without re-encoding (FFmpeg's libraries, stream copy), one file per clip.
// Like the exports, what happens is reported as typed values: the panel words
// them in the user's language, the command line in English.

#include "export/export-result.hpp"
#include "model/session.hpp"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

namespace tallyhook {

// A MARK inside a clip: a chapter of the clip's file.
struct ClipChapter {
	qint64 startMs; // from the recording's start
	QString title;  // as the chapters export names it: "Mark 4: boss falls"
};

// One clip to cut.
struct ClipCut {
	QString label;    // "Clip 3"
	qint64 startMs;   // START, from the recording's start
	qint64 endMs;     // END
	bool estimated;   // START or END is an estimated ("~") time
	QString fileName; // "<recording base name> Clip 3 boss fight.mkv"
	QString title;    // "Clip 3: boss fight": the first chapter, up to the first mark
	QList<ClipChapter> chapters;
};

// What to cut: the session's clips with a known start and end, and the
// markers that get no file, with the reason.
struct ClipPlan {
	QString recordingPath;
	QString folder; // where the clip files go
	QList<ClipCut> cuts;
	QList<LeftOutMarker> leftOut;
	// NoMarkers, NoVideoToCut (a stream that was not recorded), NoClipToCut.
	ExportFailure failure;

	bool ok() const { return failure.kind == ExportFailureKind::None; }
};

// `folder` empty: "<notes file's folder>/<recording's base name> clips".
ClipPlan planClipFiles(const Session &session, const QString &folder = {});

// "<recording base name> Clip 3.<ext>", with " <note>" before the extension
// when there is a note: the note made safe on Windows, macOS and Linux (no
// / \ : * ? " < > | or control characters, no trailing dot or blank) and the
// whole name at most 120 bytes in UTF-8. `extension` without the dot.
QString clipFileName(const QString &recordingBaseName, const QString &label, const QString &note,
		     const QString &extension);

// What a running cut shares with the thread that watches it and may cancel
// it: the only state the two threads touch.
class ClipProgress {
public:
	void setTotal(qint64 bytes) { bytesTotal.store(bytes); }
	void add(qint64 bytes) { bytesDone.fetch_add(bytes); }
	qint64 done() const { return bytesDone.load(); }
	qint64 total() const { return bytesTotal.load(); }

	void cancel() { stopAsked.store(true); }
	bool cancelled() const { return stopAsked.load(); }

private:
	std::atomic<qint64> bytesDone{0};
	std::atomic<qint64> bytesTotal{0};
	std::atomic<bool> stopAsked{false};
};

enum class ClipFailureKind {
	None,
	RecordingMissing,     // `path`: the recording looked for
	NotAVideo,            // `path`; `container` when one was recognised
	ContainerNotWritable, // `container`: cannot be written back
	IndexMissing,         // an mp4/mov without its index (moov): `path`, `container`
	DiskFull,             // `label`, `path`: the clip that failed
	WriteFailed,          // `label`, `path`: any other write error (the disk, the folder)
	Cancelled,            // `label`, `path`: the clip being cut when Cancel came
	// The clip's muxer refused a packet or the header: `label`, `path`
	// (the clip's file), `reason`: FFmpeg's own words.
	MuxerRefused,
	// A plain mp4 or mov that OBS is still writing has no index until it
	// stops: `path`, `container`. Cut it after the recording stops.
	NotWhileRecording,
	// The clip would leave less than `marginBytes` free on the folder's disk:
	// `label`, `path` (the folder), `neededBytes`, `freeBytes`, `marginBytes`.
	NoRoom,
};

struct ClipFailure {
	ClipFailureKind kind = ClipFailureKind::None;
	QString label;
	QString path;
	QString container;
	QString reason; // MuxerRefused: FFmpeg's words ("Invalid argument: stream 0, dts 1000 after 1001")
	qint64 neededBytes = 0;
	qint64 freeBytes = 0;
	qint64 marginBytes = 0;
};

inline ClipFailure clipFailure(ClipFailureKind kind, const QString &label, const QString &path,
			       const QString &container = QString())
{
	ClipFailure failure;
	failure.kind = kind;
	failure.label = label;
	failure.path = path;
	failure.container = container;
	return failure;
}

// One clip file written whole.
struct ClipWritten {
	QString label;
	QString path;
	qint64 startMs;          // START as marked
	qint64 cutStartMs;       // where the file really starts: the last keyframe at or before START (the
				 // first after it when the recording has none before)
	qint64 endMs;            // where the file really ends
	bool estimated;          // cut at an estimated time, as it stands
	bool endCutShort;        // the recording ends before END
	int chaptersNotHeld = 0; // marks inside the clip that its container (flv, ts) holds no chapters for
};

// Where a clip file starts against its START: on it (within a few frames'
// worth of rounding), at a keyframe before it, or at the first keyframe after
// it when the recording has none before.
enum class ClipStartPlace {
	AtStart,
	Before,
	After,
};
ClipStartPlace clipStartPlace(const ClipWritten &clip);

// A stream of the recording that the clip's container cannot hold.
struct StreamLeftOut {
	int index;
	QString codec;
};

struct ClipFilesResult {
	QList<ClipWritten> written; // also when a later clip failed: these are whole
	QList<LeftOutMarker> leftOut;
	QList<StreamLeftOut> streamsLeftOut;
	QStringList afterTheEnd;        // clips that start where the recording has no more video: no file
	bool recordingCutShort = false; // read as far as it could be read (a crashed OBS's mkv)
	ExportFailure planFailure;      // the plan's failure: nothing was cut
	ClipFailure failure;

	bool ok() const { return planFailure.kind == ExportFailureKind::None && failure.kind == ClipFailureKind::None; }
};

// Cuts every clip of the plan; runs on the caller's thread (never OBS's UI
// thread), reporting to and stopping through `progress`. Each clip goes to a
// temporary file beside its place and is renamed when whole; a file already
// there is never overwritten (" (2)" is added to the name).
ClipFilesResult cutClipFiles(const ClipPlan &plan, ClipProgress &progress);

// "350 MB", "1.2 GB" (with `decimalPoint`).
QString byteText(qint64 bytes, QChar decimalPoint = QLatin1Char('.'));

// The result in English, one line per clip and per problem, for the command
// line: "Clip 3 starts 1.4 s before its START, at a keyframe".
QStringList englishClipFilesReport(const ClipFilesResult &result);

} // namespace tallyhook
