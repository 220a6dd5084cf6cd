// What the clip files of a session are: its placeable clips with their file
// names and chapters, and the markers that get no file.

#include "clips/clip-files.hpp"
#include "export/placed-markers.hpp"

#include <QDir>
#include <QFileInfo>

namespace tallyhook {

// Turns a session's placed markers into a plan in two passes: clips become cuts first, then marks
// are matched against the finished cuts. A recording that is no longer at its stored path is
// looked for beside the notes file under the same file name; if it is not there either, the stored
// path stands. Early returns carry the left-out markers along with the failure.
QString recordingLocation(const Session &session)
{
	if (QFileInfo::exists(session.recordingPath) || session.notesPath.isEmpty())
		return session.recordingPath;
	const QString beside = QFileInfo(session.notesPath).dir().filePath(QFileInfo(session.recordingPath).fileName());
	return QFileInfo(beside).isFile() ? beside : session.recordingPath;
}

ClipPlan planClipFiles(const Session &session, const QString &folder)
{
	ClipPlan plan;
	ExportResult placement;
	const std::vector<PlacedMarker> placed = placedMarkers(session, &placement);
	plan.leftOut = placement.leftOut;
	if (session.kind == SessionKind::Stream || session.recordingPath.isEmpty()) {
		plan.failure.kind = ExportFailureKind::NoVideoToCut;
		return plan;
	}
	plan.failure.kind = placementFailure(session, placed.size());
	if (!plan.ok())
		return plan;

	plan.recordingPath = recordingLocation(session);
	const QFileInfo recording(plan.recordingPath);
	const QString baseName = recording.completeBaseName();
	// With no notes file, the default folder goes beside the recording instead.
	const QString notesFolder =
		session.notesPath.isEmpty() ? recording.absolutePath() : QFileInfo(session.notesPath).absolutePath();
	plan.folder = folder.isEmpty() ? QDir(notesFolder).filePath(baseName + QStringLiteral(" clips")) : folder;

	for (const PlacedMarker &marker : placed) {
		if (!marker.isClip())
			continue;
		// A clip from 5000 to 5000 ms spans nothing, so it gets a reason instead of a file.
		if (marker.endMs <= marker.startMs) {
			plan.leftOut.append({marker.label, LeftOutReason::ShorterThanAFrame});
			continue;
		}
		plan.cuts.append({marker.label,
				  marker.startMs,
				  marker.endMs,
				  marker.estimated,
				  clipFileName(baseName, marker.label, marker.marker->noteText(), recording.suffix()),
				  marker.title(),
				  {}});
	}
	// A mark becomes a chapter of every clip that holds it.
	for (const PlacedMarker &marker : placed) {
		if (marker.isClip())
			continue;
		bool held = false;
		for (ClipCut &cut : plan.cuts) {
			// START is inside, END is not: with clips 1000-2000 and 2000-3000, a mark at 2000 goes
			// to the second only. Overlapping clips each get the mark, as the loop does not stop
			// at the first hit.
			if (marker.startMs < cut.startMs || marker.startMs >= cut.endMs)
				continue;
			cut.chapters.append({marker.startMs, marker.title()});
			held = true;
		}
		if (!held)
			plan.leftOut.append({marker.label, LeftOutReason::OutsideEveryClip});
	}
	if (plan.cuts.isEmpty())
		plan.failure.kind = ExportFailureKind::NoClipToCut;
	return plan;
}

} // namespace tallyhook
