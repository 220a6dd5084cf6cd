// A Shotcut project (MLT XML): the recording is the one producer, every clip
// with known times is an entry of the video track cut to its in and out, in
// time order. Clips and the marks inside them are Shotcut markers on the
// timeline (the "shotcut:markers" property of the main tractor). Times are
// written as clock times, which MLT turns into frames at the project's rate.

#include "export/cut-timeline.hpp"
#include "export/export-formats.hpp"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace tallyhook {

namespace {

// "HH:MM:SS.mmm", appended without temporary strings: a marathon session
// has thousands of clips and marks.
void appendClock(QString &out, qint64 frame, const ExportOptions &options)
{
	const qint64 ms = frameStartMs(frame, options);
	char buffer[32];
	std::snprintf(buffer, sizeof(buffer), "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
		      static_cast<long long>((ms / 60000) % 60), static_cast<long long>((ms / 1000) % 60),
		      static_cast<long long>(ms % 1000));
	out += QLatin1String(buffer);
}

// XML text and attribute content; characters XML 1.0 cannot hold are dropped.
bool needsEscaping(QChar c)
{
	const ushort u = c.unicode();
	return u < 0x20 || u == '&' || u == '<' || u == '>' || u == '"' || u == 0xFFFE || u == 0xFFFF;
}

void appendXml(QString &out, const QString &text)
{
	if (std::none_of(text.begin(), text.end(), needsEscaping)) {
		out += text;
		return;
	}
	for (const QChar c : text) {
		const ushort u = c.unicode();
		if ((u < 0x20 && u != 0x09) || u == 0xFFFE || u == 0xFFFF)
			continue;
		if (c == QLatin1Char('&'))
			out += QLatin1String("&amp;");
		else if (c == QLatin1Char('<'))
			out += QLatin1String("&lt;");
		else if (c == QLatin1Char('>'))
			out += QLatin1String("&gt;");
		else if (c == QLatin1Char('"'))
			out += QLatin1String("&quot;");
		else
			out += c;
	}
}

QString xml(const QString &text)
{
	QString out;
	appendXml(out, text);
	return out;
}

void appendMarker(QString &out, int index, const QString &text, qint64 startFrame, qint64 endFrame, const char *colour,
		  const ExportOptions &options)
{
	out += QLatin1String("      <properties name=\"");
	out += QString::number(index);
	out += QLatin1String("\">\n        <property name=\"text\">");
	appendXml(out, text);
	out += QLatin1String("</property>\n        <property name=\"start\">");
	appendClock(out, startFrame, options);
	out += QLatin1String("</property>\n        <property name=\"end\">");
	appendClock(out, endFrame, options);
	out += QLatin1String("</property>\n        <property name=\"color\">");
	out += QLatin1String(colour);
	out += QLatin1String("</property>\n      </properties>\n");
}

} // namespace

ExportResult exportMltProject(const Session &session, const ExportOptions &options)
{
	ExportResult result;
	const CutTimeline timeline = cutTimeline(session, options, &result);
	result.fail(cutFailure(session, timeline));
	if (!result.ok())
		return result;

	const QString title = xml(QFileInfo(session.recordingPath).completeBaseName());
	QString &out = result.text;
	out.reserve(int(timeline.clips.size() + timeline.marks.size()) * 320 + 1024);
	out += QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
	out += QStringLiteral("<mlt LC_NUMERIC=\"C\" producer=\"main\" title=\"%1\">\n").arg(title);
	// The frame rate that the clock times count in: MLT 7.30 no longer takes
	// it from the recording and renders at 25 fps without it.
	out += QStringLiteral("  <profile frame_rate_num=\"%1\" frame_rate_den=\"%2\"/>\n")
		       .arg(options.frameRateNum)
		       .arg(options.frameRateDen);
	out += QLatin1String("  <producer id=\"recording\">\n");
	out += QStringLiteral("    <property name=\"resource\">%1</property>\n").arg(xml(session.recordingPath));
	out += QLatin1String("  </producer>\n");
	out += QLatin1String("  <playlist id=\"playlist0\">\n");
	out += QLatin1String("    <property name=\"shotcut:video\">1</property>\n");
	out += QLatin1String("    <property name=\"shotcut:name\">V1</property>\n");
	for (const TimelineClip &clip : timeline.clips) {
		out += QLatin1String("    <entry producer=\"recording\" in=\"");
		appendClock(out, clip.sourceIn, options);
		out += QLatin1String("\" out=\"");
		appendClock(out, clip.sourceOut - 1, options);
		out += QLatin1String("\"/>\n");
	}
	out += QLatin1String("  </playlist>\n");
	out += QStringLiteral("  <tractor id=\"main\" title=\"%1\">\n").arg(title);
	out += QLatin1String("    <property name=\"shotcut\">1</property>\n");
	out += QLatin1String("    <properties name=\"shotcut:markers\">\n");
	int index = 0;
	for (const TimelineClip &clip : timeline.clips) {
		const qint64 last = clip.recordIn + clip.sourceOut - clip.sourceIn - 1;
		appendMarker(out, index++, clip.marker.title(), clip.recordIn, last, "#00a000", options);
	}
	for (const TimelineMark &mark : timeline.marks)
		appendMarker(out, index++, mark.marker.title(), mark.recordFrame, mark.recordFrame, "#e08000", options);
	out += QLatin1String("    </properties>\n");
	out += QLatin1String("    <track producer=\"playlist0\"/>\n");
	out += QLatin1String("  </tractor>\n");
	out += QLatin1String("</mlt>\n");
	return result;
}

} // namespace tallyhook
