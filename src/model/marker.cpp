#include "model/marker.hpp"
#include "model/file-texts.hpp"

#include <limits>

namespace tallyhook {

qint64 Marker::sortKey() const
{
	if (start.quality != TimeQuality::Unknown)
		return start.ms;
	if (type == MarkerType::Mark || end.quality == TimeQuality::Unknown)
		return std::numeric_limits<qint64>::max();
	return end.ms;
}

QList<MarkerIssue> Marker::issues() const
{
	QList<MarkerIssue> found;
	if (type == MarkerType::Clip) {
		if (start.quality == TimeQuality::Unknown)
			found << MarkerIssue::NoStart;
		if (end.quality == TimeQuality::Unknown && !open)
			found << MarkerIssue::NoEnd;
		if (start.quality == TimeQuality::Estimated || end.quality == TimeQuality::Estimated)
			found << MarkerIssue::Estimated;
		if (start.note.isEmpty() && end.note.isEmpty())
			found << MarkerIssue::NoNote;
	} else {
		if (start.quality == TimeQuality::Estimated)
			found << MarkerIssue::Estimated;
		// A mark that came by itself (a scene change, a pause) says what it
		// is in its reason: it waits for no note of the user's.
		if (start.note.isEmpty() && !isAutomaticReason(start.reason))
			found << MarkerIssue::NoNote;
	}
	return found;
}

QString Marker::noteText() const
{
	if (type == MarkerType::Mark || end.note.isEmpty())
		return start.note;
	if (start.note.isEmpty())
		return end.note;
	return start.note + QStringLiteral(" \u2192 ") + end.note;
}

namespace {

// Copies of a marker share their texts' characters, and the list and the
// remote tools compare every marker with their copy at every change: most
// comparisons end at the pointer.
bool sameText(const QString &a, const QString &b)
{
	return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

bool operator==(const TimePoint &a, const TimePoint &b)
{
	return a.quality == b.quality && a.ms == b.ms && sameText(a.note, b.note) && sameText(a.reason, b.reason);
}

bool operator!=(const TimePoint &a, const TimePoint &b)
{
	return !(a == b);
}

bool operator==(const Marker &a, const Marker &b)
{
	return a.id == b.id && a.type == b.type && a.start == b.start && a.end == b.end && a.open == b.open;
}

bool operator!=(const Marker &a, const Marker &b)
{
	return !(a == b);
}

} // namespace tallyhook
