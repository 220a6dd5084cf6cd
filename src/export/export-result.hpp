#pragma once

#include <QList>
#include <QString>

namespace tallyhook {

// A marker that an export could not carry, and why.
struct LeftOutMarker {
	QString label;  // "Clip 2"
	QString reason; // "its end is unknown"
};

// What an export gives: the file's text, or why it cannot be made.
struct ExportResult {
	QString text;
	QList<LeftOutMarker> leftOut;
	// Not empty when the session cannot be exported in this format at
	// all; `text` is then empty and nothing is to be written.
	QString failure;

	bool ok() const { return failure.isEmpty(); }
	void leaveOut(const QString &label, const QString &reason) { leftOut.append({label, reason}); }
	// "Left out 3 markers: its end is unknown (Clip 2, Clip 5); ..." or
	// an empty text when nothing was left out.
	QString leftOutSummary() const;
};

} // namespace tallyhook
