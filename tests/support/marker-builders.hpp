#pragma once

// Short ways to write the records in tests.

#include "model/session.hpp"

namespace tallyhook {

inline TimePoint point(TimeQuality quality, qint64 ms, const QString &note = QString(),
		       const QString &reason = QString())
{
	return {quality, ms, note, reason};
}

inline Marker marker(qint32 id, MarkerType type, const TimePoint &start, const TimePoint &end = TimePoint(),
		     bool open = false)
{
	Marker result;
	result.id = id;
	result.type = type;
	result.start = start;
	result.end = end;
	result.open = open;
	return result;
}

// Appends a marker with the session's next id, as the marking operations do.
inline Marker &add(Session &session, MarkerType type, const TimePoint &start, const TimePoint &end = TimePoint(),
		   bool open = false)
{
	session.markers.append(marker(session.nextId++, type, start, end, open));
	return session.markers.last();
}

// The issues as short words, for tables of cases.
inline QStringList issueNames(const QList<MarkerIssue> &issues)
{
	QStringList words;
	for (const MarkerIssue issue : issues) {
		switch (issue) {
		case MarkerIssue::NoStart:
			words << QStringLiteral("no start");
			break;
		case MarkerIssue::NoEnd:
			words << QStringLiteral("no end");
			break;
		case MarkerIssue::Estimated:
			words << QStringLiteral("estimated");
			break;
		case MarkerIssue::NoNote:
			words << QStringLiteral("no note");
			break;
		}
	}
	return words;
}

} // namespace tallyhook
