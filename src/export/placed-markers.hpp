#pragma once

#include "export/export-result.hpp"
#include "model/session.hpp"

#include <QString>

#include <vector>

namespace tallyhook {

// A marker with a place on the video's timeline: a mark with a known time,
// or a closed clip whose start and end are both known.
struct PlacedMarker {
	const Marker *marker;
	QString label; // "Clip 2"
	qint64 startMs;
	qint64 endMs; // equals startMs for a mark
	bool estimated;

	bool isClip() const { return marker->type == MarkerType::Clip; }
	// "Clip 2: boss fight → ends well", with a leading "~" when a time is
	// estimated.
	QString title() const;
	// The same with another text in place of the note.
	QString titleWithNote(const QString &note) const;
};

// The placed markers in display order. Every other marker is added to
// result->leftOut, with the reason.
std::vector<PlacedMarker> placedMarkers(const Session &session, ExportResult *result);

// Why a session with `placedCount` placed markers gives nothing to export
// (no marker at all, or none with a place), or None.
ExportFailureKind placementFailure(const Session &session, size_t placedCount);

// "62.500": seconds with milliseconds, as editors read them.
QString secondsText(qint64 ms);

} // namespace tallyhook
