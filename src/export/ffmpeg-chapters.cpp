// FFmpeg's metadata file (";FFMETADATA1"): one chapter per clip from its
// start to its end, and one per mark at its time, in milliseconds. Muxed
// into a video with: ffmpeg -i video -i chapters.txt -map_chapters 1 ...

#include "export/export-formats.hpp"
#include "export/placed-markers.hpp"

namespace tallyhook {

namespace {

// '=', ';', '#', '\' and line breaks are special in the file.
QString escaped(const QString &value)
{
	QString out;
	out.reserve(value.size() + 8);
	for (const QChar c : value) {
		if (c == QLatin1Char('=') || c == QLatin1Char(';') || c == QLatin1Char('#') || c == QLatin1Char('\\') ||
		    c == QLatin1Char('\n'))
			out += QLatin1Char('\\');
		out += c;
	}
	return out;
}

} // namespace

ExportResult exportFfmpegChapters(const Session &session)
{
	ExportResult result;
	const std::vector<PlacedMarker> placed = placedMarkers(session, &result);
	// A file of no chapter would be muxed without a word: refused instead.
	result.fail(placementFailure(session, placed.size()));
	if (!result.ok())
		return result;
	QString &out = result.text;
	out.reserve(int(placed.size()) * 96 + 16);
	out += QLatin1String(";FFMETADATA1\n");
	for (const PlacedMarker &marker : placed) {
		out += QLatin1String("\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=");
		out += QString::number(marker.startMs);
		out += QLatin1String("\nEND=");
		out += QString::number(marker.endMs);
		out += QLatin1String("\ntitle=");
		out += escaped(marker.title());
		out += QLatin1Char('\n');
	}
	return result;
}

} // namespace tallyhook
