#include "model/session.hpp"
#include "model/time-text.hpp"

#include <QDir>
#include <QFileInfo>

namespace tallyhook {

namespace {

const QLatin1String lineEnd("\r\n");

// The document is appended line by line into one string: a marathon session
// has thousands of markers and is rendered again after every change.
class DocumentWriter {
public:
	explicit DocumentWriter(int expectedSize) { text.reserve(expectedSize); }

	void line(const QString &content)
	{
		appendOneLine(content);
		text += lineEnd;
	}
	void line(QLatin1String content)
	{
		text += content;
		text += lineEnd;
	}
	void emptyLine() { text += lineEnd; }
	void separator() { line(QLatin1String("--------------------------------------------------")); }

	// A field that belongs on one line (a note, a reason, a name) may hold a
	// pasted line break; written raw it would break the file's structure, so
	// every CR LF, CR or LF becomes one space. Characters are looked at one by
	// one: a regular expression matches nothing in a text that holds a broken
	// UTF-16 sequence (a lone surrogate), and a paste can bring one.
	void appendOneLine(const QString &field)
	{
		if (!field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r'))) {
			text += field;
			return;
		}
		int start = 0;
		for (int end = lineBreakAt(field, 0); end >= 0; end = lineBreakAt(field, start)) {
			text.append(field.constData() + start, end - start);
			text += QLatin1Char(' ');
			start = end + lineBreakLength(field, end);
		}
		text.append(field.constData() + start, field.size() - start);
	}

	// Heading, then every line of the note trimmed and indented by two spaces.
	void noteBlock(QLatin1String heading, const QString &note)
	{
		line(heading);
		int start = 0;
		for (;;) {
			const int end = lineBreakAt(note, start);
			text += QLatin1String("  ");
			line(note.mid(start, end < 0 ? -1 : end - start).trimmed());
			if (end < 0)
				break;
			start = end + lineBreakLength(note, end);
		}
	}

	static int lineBreakAt(const QString &text, int from)
	{
		for (int i = from; i < text.size(); ++i) {
			if (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n'))
				return i;
		}
		return -1;
	}

	// CR LF counts as one line break.
	static int lineBreakLength(const QString &text, int at)
	{
		const bool crlf = text.at(at) == QLatin1Char('\r') && at + 1 < text.size() &&
				  text.at(at + 1) == QLatin1Char('\n');
		return crlf ? 2 : 1;
	}

	// "  NAME   TIME   TEXT"; appending keeps a "%" typed in a note as it is.
	void timeLine(QLatin1String paddedName, const TimePoint &point)
	{
		text += QLatin1String("  ");
		text += paddedName;
		text += QLatin1Char(' ');
		if (point.quality != TimeQuality::Estimated)
			text += QLatin1Char(' ');
		appendTimePointText(text, point);
		text += QLatin1String("   ");
		if (point.note.isEmpty() && point.reason.isEmpty()) {
			line(QLatin1String("(no note)"));
			return;
		}
		appendOneLine(point.note);
		if (!point.reason.isEmpty()) {
			if (!point.note.isEmpty())
				text += QLatin1String("  ");
			text += QLatin1Char('(');
			appendOneLine(point.reason);
			text += QLatin1Char(')');
		}
		text += lineEnd;
	}

	QString text;
};

QString startedLine(const QDateTime &started)
{
	return QLatin1String("Started:   ") + started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QString Session::documentText() const
{
	DocumentWriter out(1024 + int(markers.size()) * 160);
	out.line(QLatin1String("ZARA DUDOR"));
	if (kind == SessionKind::Recording) {
		const QFileInfo file(recordingPath);
		out.line(QLatin1String("Recording: ") + file.fileName());
		out.line(QLatin1String("Folder:    ") + QDir::toNativeSeparators(file.absolutePath()));
		out.line(startedLine(started));
		out.line(QLatin1String("Times match the position in the video file."));
	} else {
		out.line(QLatin1String("Stream (not recorded)"));
		out.line(startedLine(started));
		out.line(QLatin1String("Times match the elapsed stream time."));
	}
	out.line(QLatin1String("~ = estimated time, ??:??:?? = unknown time"));

	if (!sessionNote.isEmpty()) {
		out.emptyLine();
		out.noteBlock(kind == SessionKind::Recording ? QLatin1String("Recording note:")
							     : QLatin1String("Stream note:"),
			      sessionNote);
	}
	out.separator();

	for (const LabelledMarker &entry : labelledMarkers()) {
		const Marker &marker = *entry.marker;
		out.emptyLine();
		out.text += marker.type == MarkerType::Clip ? QLatin1String("Clip ") : QLatin1String("Mark ");
		out.line(QString::number(entry.number));
		if (marker.type == MarkerType::Mark) {
			out.timeLine(QLatin1String("AT    "), marker.start);
		} else {
			out.timeLine(QLatin1String("START "), marker.start);
			if (marker.open)
				out.line(QLatin1String("  END     --:--:--   (clip still open)"));
			else
				out.timeLine(QLatin1String("END   "), marker.end);
		}
	}
	if (markers.isEmpty()) {
		out.emptyLine();
		out.line(QLatin1String("(no markers yet)"));
	}

	if (!endLine.isEmpty() || !closingNote.isEmpty()) {
		out.emptyLine();
		out.separator();
		if (!endLine.isEmpty())
			out.line(endLine);
		if (!closingNote.isEmpty()) {
			if (!endLine.isEmpty())
				out.emptyLine();
			out.noteBlock(QLatin1String("Closing note:"), closingNote);
		}
	}
	return out.text;
}

} // namespace tallyhook
