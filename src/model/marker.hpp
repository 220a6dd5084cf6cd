#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tallyhook {

enum class TimeQuality : qint32 {
	Exact = 0,
	Estimated = 1,
	Unknown = 2,
};

// One time of a marker, with how sure it is and why.
struct TimePoint {
	TimeQuality quality = TimeQuality::Unknown;
	qint64 ms = 0;
	QString note;
	QString reason;
};

enum class MarkerType : qint32 {
	Clip = 0,
	Mark = 1,
};

// What a marker lacks, for the attention hints.
enum class MarkerIssue : qint32 {
	NoStart,
	NoEnd,
	Estimated,
	NoNote,
};

struct Marker {
	qint32 id = 0;
	MarkerType type = MarkerType::Clip;
	TimePoint start;
	TimePoint end;
	bool open = false;

	// Place on the time axis; markers without a known time sort last.
	qint64 sortKey() const;
	// What needs attention, in that order: no start, no end, estimated, no note.
	QList<MarkerIssue> issues() const;
	// The note on one line: a clip's start and end notes joined by an arrow.
	QString noteText() const;
};

bool operator==(const TimePoint &a, const TimePoint &b);
bool operator!=(const TimePoint &a, const TimePoint &b);
bool operator==(const Marker &a, const Marker &b);
bool operator!=(const Marker &a, const Marker &b);

} // namespace tallyhook
