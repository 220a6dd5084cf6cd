// Segments for a lossless cutter, in LosslessCut's "CSV (start,end,label)"
// form: no header, seconds with milliseconds. A clip is a segment from its
// start to its end; a mark is a segment with an empty end, which LosslessCut
// shows as a marker. The label begins with the marker's own ("~Clip 2: ...",
// "Mark 1: ..."), never with a character that makes a spreadsheet run a
// formula, so it needs none of the table's guard, which LosslessCut would
// show as part of the label.

#include "export/csv-field.hpp"
#include "export/export-formats.hpp"
#include "export/placed-markers.hpp"

namespace tallyhook {

ExportResult exportSegments(const Session &session)
{
	ExportResult result;
	const std::vector<PlacedMarker> placed = placedMarkers(session, &result);
	result.fail(placementFailure(session, placed.size()));
	if (!result.ok())
		return result;
	QString &out = result.text;
	out.reserve(int(placed.size()) * 64);
	for (const PlacedMarker &marker : placed) {
		out += secondsText(marker.startMs);
		out += QLatin1Char(',');
		if (marker.isClip())
			out += secondsText(marker.endMs);
		out += QLatin1Char(',');
		appendCsvField(out, marker.title());
		out += QLatin1String("\r\n");
	}
	return result;
}

} // namespace tallyhook
