// A table of every marker, one row each, for spreadsheets and scripts
// (RFC 4180: comma separated, CR LF, fields quoted where needed, UTF-8).
// Markers without a known time are kept; their time cells say so. The
// cells of free text are guarded against spreadsheets running them as
// formulas (export/csv-field.hpp).

#include "export/csv-field.hpp"
#include "export/export-formats.hpp"
#include "export/placed-markers.hpp"
#include "model/time-text.hpp"

namespace tallyhook {

namespace {

QString qualityWord(const TimePoint &point)
{
	switch (point.quality) {
	case TimeQuality::Exact:
		return QStringLiteral("exact");
	case TimeQuality::Estimated:
		return QStringLiteral("estimated");
	default:
		return QStringLiteral("unknown");
	}
}

QString reasonsText(const Marker &marker)
{
	if (marker.type == MarkerType::Mark)
		return marker.start.reason;
	QStringList reasons;
	if (!marker.start.reason.isEmpty())
		reasons.append(QStringLiteral("start: ") + marker.start.reason);
	if (!marker.end.reason.isEmpty())
		reasons.append(QStringLiteral("end: ") + marker.end.reason);
	return reasons.join(QStringLiteral("; "));
}

} // namespace

ExportResult exportCsv(const Session &session)
{
	ExportResult result;
	if (session.markers.isEmpty()) {
		// Like every other format: an export with nothing in it is not written.
		result.fail(ExportFailureKind::NoMarkers);
		return result;
	}
	QString &out = result.text;
	out.reserve(int(session.markers.size()) * 128 + 128);
	out += QLatin1String(
		"label,type,start,start seconds,start quality,end,end seconds,end quality,note,reasons\r\n");
	for (const LabelledMarker &entry : session.labelledMarkers()) {
		const Marker &marker = *entry.marker;
		const bool clip = marker.type == MarkerType::Clip;
		appendCsvText(out, entry.label());
		out += clip ? QLatin1String(",clip,") : QLatin1String(",mark,");
		appendTimePointText(out, marker.start);
		out += QLatin1Char(',');
		if (marker.start.quality != TimeQuality::Unknown)
			out += secondsText(marker.start.ms);
		out += QLatin1Char(',');
		out += qualityWord(marker.start);
		out += QLatin1Char(',');
		if (clip && marker.open) {
			out += QLatin1String("--:--:--,,open");
		} else if (clip) {
			appendTimePointText(out, marker.end);
			out += QLatin1Char(',');
			if (marker.end.quality != TimeQuality::Unknown)
				out += secondsText(marker.end.ms);
			out += QLatin1Char(',');
			out += qualityWord(marker.end);
		} else {
			out += QLatin1String(",,");
		}
		out += QLatin1Char(',');
		appendCsvText(out, marker.noteText());
		out += QLatin1Char(',');
		appendCsvText(out, reasonsText(marker));
		out += QLatin1String("\r\n");
	}
	return result;
}

} // namespace tallyhook
