// A Shotcut project (MLT XML): the recording is the one producer, every clip
// with known times is an entry of the video track cut to its in and out, in
// time order. Clips and the marks inside them are Shotcut markers on the
// timeline (the "shotcut:markers" property of the main tractor). Times are
// written as clock times, which MLT turns into frames at the project's rate.

#include "cut-timeline.hpp"
#include "export-formats.hpp"

#include <QFileInfo>

namespace {

QString clock(qint64 frame, const ExportOptions &options)
{
	const qint64 ms = frameStartMs(frame, options);
	const QLatin1Char zero('0');
	return QStringLiteral("%1:%2:%3.%4")
		.arg(ms / 3600000, 2, 10, zero)
		.arg((ms / 60000) % 60, 2, 10, zero)
		.arg((ms / 1000) % 60, 2, 10, zero)
		.arg(ms % 1000, 3, 10, zero);
}

// XML text and attribute content; characters XML 1.0 cannot hold are dropped.
QString xml(const QString &text)
{
	QString out;
	out.reserve(text.size() + 16);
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
	return out;
}

void appendMarker(QString &out, int index, const QString &text, const QString &start, const QString &end,
		  const char *colour)
{
	out += QStringLiteral("      <properties name=\"%1\">\n").arg(index);
	out += QStringLiteral("        <property name=\"text\">%1</property>\n").arg(xml(text));
	out += QStringLiteral("        <property name=\"start\">%1</property>\n").arg(start);
	out += QStringLiteral("        <property name=\"end\">%1</property>\n").arg(end);
	out += QStringLiteral("        <property name=\"color\">%1</property>\n").arg(QLatin1String(colour));
	out += QLatin1String("      </properties>\n");
}

} // namespace

ExportResult exportMltProject(const Session &session, const ExportOptions &options)
{
	ExportResult result;
	const CutTimeline timeline = cutTimeline(session, options, &result);
	result.failure = cutFailure(session, timeline);
	if (!result.ok())
		return result;

	const QString title = xml(QFileInfo(session.recordingPath).completeBaseName());
	QString &out = result.text;
	out.reserve(int(timeline.clips.size() + timeline.marks.size()) * 320 + 1024);
	out += QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
	out += QStringLiteral("<mlt LC_NUMERIC=\"C\" producer=\"main\" title=\"%1\">\n").arg(title);
	out += QLatin1String("  <producer id=\"recording\">\n");
	out += QStringLiteral("    <property name=\"resource\">%1</property>\n").arg(xml(session.recordingPath));
	out += QLatin1String("  </producer>\n");
	out += QLatin1String("  <playlist id=\"playlist0\">\n");
	out += QLatin1String("    <property name=\"shotcut:video\">1</property>\n");
	out += QLatin1String("    <property name=\"shotcut:name\">V1</property>\n");
	for (const TimelineClip &clip : timeline.clips) {
		out += QStringLiteral("    <entry producer=\"recording\" in=\"%1\" out=\"%2\"/>\n")
			       .arg(clock(clip.sourceIn, options), clock(clip.sourceOut - 1, options));
	}
	out += QLatin1String("  </playlist>\n");
	out += QStringLiteral("  <tractor id=\"main\" title=\"%1\">\n").arg(title);
	out += QLatin1String("    <property name=\"shotcut\">1</property>\n");
	out += QLatin1String("    <properties name=\"shotcut:markers\">\n");
	int index = 0;
	for (const TimelineClip &clip : timeline.clips) {
		const qint64 last = clip.recordIn + clip.sourceOut - clip.sourceIn - 1;
		appendMarker(out, index++, clip.marker.title(), clock(clip.recordIn, options), clock(last, options),
			     "#00a000");
	}
	for (const TimelineMark &mark : timeline.marks) {
		const QString at = clock(mark.recordFrame, options);
		appendMarker(out, index++, mark.marker.title(), at, at, "#e08000");
	}
	out += QLatin1String("    </properties>\n");
	out += QLatin1String("    <track producer=\"playlist0\"/>\n");
	out += QLatin1String("  </tractor>\n");
	out += QLatin1String("</mlt>\n");
	return result;
}
