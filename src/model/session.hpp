#pragma once

#include "model/marker.hpp"

#include <QDateTime>
#include <QList>
#include <QVector>
#include <QString>

#include <vector>

namespace tallyhook {

enum class SessionKind : qint32 {
	Recording = 0,
	Stream = 1,
};

// A marker in display order together with its number among its type.
struct LabelledMarker {
	const Marker *marker;
	int number;

	// "Clip 3", "Mark 1"
	QString label() const;
};

// One recording file or one stream-only stretch, and the markers set in it.
struct Session {
	SessionKind kind = SessionKind::Recording;
	QString recordingPath;
	QString notesPath;
	QDateTime started;
	bool active = false;
	QString endLine;
	QString sessionNote;
	QString closingNote;
	// One block of markers rather than a list of pointers: a snapshot for
	// the notes writer makes the next change copy them, and a copy of a
	// block is far cheaper than one allocation per marker.
	QVector<Marker> markers;
	qint32 nextId = 1;

	// Pointers stay valid only until `markers` next changes.
	Marker *findMarker(int id);
	const Marker *findMarker(int id) const;
	Marker *openClip();
	const Marker *openClip() const;

	// Display order: ascending sortKey, ties broken by id.
	QList<Marker *> sortedMarkers();
	QList<const Marker *> sortedMarkers() const;
	QString markerLabel(const Marker &marker) const;
	// The number in the label: 3 for "Clip 3".
	int markerNumber(const Marker &marker) const;
	// Every marker in display order with its label, from a single sort.
	std::vector<LabelledMarker> labelledMarkers() const;

	QString documentText() const;

private:
	// The same marker in the block once it is this session's alone.
	Marker *own(const Marker *found);
};

} // namespace tallyhook
