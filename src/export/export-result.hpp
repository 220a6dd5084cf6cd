#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tallyhook {

// What an export reports are typed values, never sentences: the panel words
// them in the user's language, the command line in English
// (export/export-report-text.hpp).

// Why a marker has no place in an export.
enum class LeftOutReason {
	TimeUnknown,             // a mark without a time
	ClipOpen,                // a clip still waiting for END
	StartAndEndUnknown,      // a clip
	StartUnknown,            // a clip
	EndUnknown,              // a clip
	EndsBeforeStart,         // a clip
	ShorterThanAFrame,       // a clip, at the export's frame rate
	OutsideEveryClip,        // a mark, in the formats that cut the clips out
	TooCloseToChapterBefore, // YouTube: less than ten seconds after the chapter before it
	PastDescriptionLimit,    // YouTube: past the bytes a description holds
	PastEventLimit,          // EDL: more marks inside one clip than a file has events
};

// A marker that an export could not carry, and why.
struct LeftOutMarker {
	QString label; // "Clip 2"
	LeftOutReason reason;
};

// Why a session cannot be exported in a format at all.
enum class ExportFailureKind {
	None,
	NoMarkers,            // the session has no marker
	NothingPlaceable,     // no marker has a place in the video
	NoVideoToCut,         // MLT, EDL: a stream that was not recorded
	NoClipToCut,          // MLT, EDL: no clip with a known start and end
	TooFewChapters,       // YouTube: `count` is how many chapters the session gives
	FirstChaptersTooLong, // YouTube: `count` is the bytes the first three chapters take
};

struct ExportFailure {
	ExportFailureKind kind = ExportFailureKind::None;
	int count = 0;
};

// Something an export changed in what it wrote, beyond leaving markers out.
enum class ExportNoteKind {
	AngleBracketsRemoved, // YouTube: "<" and ">" left out of the titles of `labels`
	DescriptionCut,       // YouTube: the lines end at the description's limit; `count` chapters left out
	SplitIntoFiles,       // EDL: past the events a file holds, split into `count` timelines
};

struct ExportNote {
	ExportNoteKind kind;
	int count = 0;
	QStringList labels; // "Clip 2", "Mark 5"
};

// One file of an export, written as "<name><nameSuffix>.<extension>" where
// the first file alone would be "<name>.<extension>".
struct ExportFile {
	QString nameSuffix; // "", " markers", " 2", " 2 markers"
	QString text;
};

// What an export gives: the files' texts, or why it cannot be made.
struct ExportResult {
	// The first file; most formats make no other.
	QString text;
	QString nameSuffix;
	QList<ExportFile> moreFiles;

	QList<LeftOutMarker> leftOut;
	QList<ExportNote> notes;
	// When set, no text is given and nothing is to be written.
	ExportFailure failure;

	bool ok() const { return failure.kind == ExportFailureKind::None; }
	void leaveOut(const QString &label, LeftOutReason reason) { leftOut.append({label, reason}); }
	void fail(ExportFailureKind kind, int count = 0) { failure = {kind, count}; }
	// The first file, then the others.
	QList<ExportFile> files() const;
};

// The markers left out for one reason.
struct LeftOutGroup {
	LeftOutReason reason;
	QStringList labels;
};
// Grouped by reason, in the order the reasons first appear.
std::vector<LeftOutGroup> leftOutGroups(const QList<LeftOutMarker> &leftOut);
// How many labels a report names before it says "and 3 more".
const int namedLabels = 5;

// YouTube takes at most this many bytes (UTF-8) in a video's description.
const int youtubeDescriptionBytes = 5000;
// CMX 3600 numbers its events with three digits.
const int edlEventLimit = 999;

} // namespace tallyhook
