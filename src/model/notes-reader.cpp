#include "model/notes-reader.hpp"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace tallyhook {

namespace {

const QString separatorLine(50, QLatin1Char('-'));

// Index of the first byte that is not part of valid UTF-8, or -1.
int invalidUtf8At(const QByteArray &bytes)
{
	const int size = int(bytes.size());
	const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
	int i = 0;
	while (i < size) {
		const unsigned char lead = data[i];
		int extra = 0;
		unsigned int minimum = 0;
		unsigned int value = 0;
		if (lead < 0x80) {
			++i;
			continue;
		} else if ((lead & 0xE0) == 0xC0) {
			extra = 1;
			minimum = 0x80;
			value = lead & 0x1F;
		} else if ((lead & 0xF0) == 0xE0) {
			extra = 2;
			minimum = 0x800;
			value = lead & 0x0F;
		} else if ((lead & 0xF8) == 0xF0) {
			extra = 3;
			minimum = 0x10000;
			value = lead & 0x07;
		} else {
			return i;
		}
		if (i + extra >= size)
			return i;
		for (int k = 1; k <= extra; ++k) {
			if ((data[i + k] & 0xC0) != 0x80)
				return i;
			value = (value << 6) | (data[i + k] & 0x3F);
		}
		if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
			return i;
		i += extra + 1;
	}
	return -1;
}

int lineOfByte(const QByteArray &bytes, int offset)
{
	int line = 1;
	for (int i = 0; i < offset; ++i) {
		const char c = bytes.at(i);
		if (c == '\n' || (c == '\r' && (i + 1 >= bytes.size() || bytes.at(i + 1) != '\n')))
			++line;
	}
	return line;
}

// Lines cut at CR LF, CR or LF, white space at their ends removed: it has no
// meaning in the file, and editors differ in keeping it.
QStringList splitLines(const QString &text)
{
	QStringList lines;
	int start = 0;
	const int size = int(text.size());
	for (int i = 0; i < size; ++i) {
		const QChar c = text.at(i);
		if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
			continue;
		lines.append(text.mid(start, i - start));
		if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
			++i;
		start = i + 1;
	}
	if (start < size)
		lines.append(text.mid(start));
	for (QString &line : lines) {
		int end = int(line.size());
		while (end > 0 && line.at(end - 1).isSpace())
			--end;
		line.truncate(end);
	}
	return lines;
}

bool isSeparator(const QString &line)
{
	// The writer's line has 50 hyphens; an editor may have shortened it.
	if (line.size() < 10)
		return false;
	for (const QChar c : line) {
		if (c != QLatin1Char('-'))
			return false;
	}
	return true;
}

class Reader {
public:
	explicit Reader(const QStringList &lines) : lines(lines) {}

	bool read(Session *out)
	{
		Session session;
		if (!readHeader(&session) || !readMarkers(&session) || !readFooter(&session))
			return false;
		*out = session;
		return true;
	}

	NotesReadError error;

private:
	bool fail(int index, const QString &message)
	{
		error.line = index + 1;
		error.message = message;
		return false;
	}

	// Index of the next line that is not blank, or lines.size().
	int nextFilled()
	{
		while (at < lines.size() && lines.at(at).isEmpty())
			++at;
		return at;
	}

	bool atEnd() { return nextFilled() >= lines.size(); }

	QString valueAfter(const QString &line, int prefixLength) { return line.mid(prefixLength).trimmed(); }

	bool readHeader(Session *session)
	{
		if (atEnd() || lines.at(at) != QLatin1String("ZARA DUDOR"))
			return fail(atEnd() ? -1 : at,
				    QStringLiteral("not a time notes file: the first line should read \"ZARA DUDOR\""));
		++at;

		if (atEnd())
			return fail(int(lines.size()), QStringLiteral("the file ends inside its header"));
		const QString kindLine = lines.at(at);
		if (kindLine.startsWith(QLatin1String("Recording:"))) {
			session->kind = SessionKind::Recording;
			const QString name = valueAfter(kindLine, 10);
			// The folder has a line of its own: a name with one in it would
			// not write back as it was read.
			if (QDir::fromNativeSeparators(name).contains(QLatin1Char('/')))
				return fail(at, QStringLiteral("the recording's file name holds a folder; the folder "
							       "goes on the \"Folder:\" line"));
			// "." and ".." name folders, and would not write back either.
			if (name == QLatin1String(".") || name == QLatin1String(".."))
				return fail(at,
					    QStringLiteral("the recording's file name is \"%1\", which names a folder")
						    .arg(name));
			++at;
			if (atEnd() || !lines.at(at).startsWith(QLatin1String("Folder:")))
				return fail(atEnd() ? int(lines.size()) : at,
					    QStringLiteral("expected the \"Folder:\" line of the recording"));
			// Cleaned the way the document writes it back, and with no blank or
			// slash at its end: the line would lose a blank there on the next
			// read. Taking one off can leave a "." to clean away again.
			QString folder = QDir::cleanPath(QDir::fromNativeSeparators(valueAfter(lines.at(at), 7)));
			for (;;) {
				int end = int(folder.size());
				while (end > 0 && (folder.at(end - 1).isSpace() ||
						   (end > 1 && folder.at(end - 1) == QLatin1Char('/'))))
					--end;
				if (end == folder.size())
					break;
				folder = QDir::cleanPath(folder.left(end));
			}
			session->recordingPath =
				folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
			++at;
		} else if (kindLine == QLatin1String("Stream (not recorded)")) {
			session->kind = SessionKind::Stream;
			++at;
		} else {
			return fail(at,
				    QStringLiteral("expected \"Recording: <file name>\" or \"Stream (not recorded)\""));
		}

		if (atEnd() || !lines.at(at).startsWith(QLatin1String("Started:")))
			return fail(atEnd() ? int(lines.size()) : at, QStringLiteral("expected the \"Started:\" line"));
		const QString started = valueAfter(lines.at(at), 8);
		if (!started.isEmpty()) {
			session->started = QDateTime::fromString(started, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
			if (!session->started.isValid())
				return fail(at, QStringLiteral("the start should read like 2024-05-01 20:00:00"));
		}
		++at;

		// The explanation lines are fixed texts; up to the separator only a
		// session note may follow them.
		while (!atEnd()) {
			const QString &line = lines.at(at);
			if (isSeparator(line)) {
				++at;
				return true;
			}
			if (line.startsWith(QLatin1String("Times match ")) || line.startsWith(QLatin1String("~ = "))) {
				++at;
			} else if (line == QLatin1String("Recording note:") || line == QLatin1String("Stream note:")) {
				++at;
				session->sessionNote = noteBlock(true);
			} else {
				return fail(at, QStringLiteral("unexpected line in the header; the marker list starts "
							       "after a line of hyphens"));
			}
		}
		return fail(int(lines.size()), QStringLiteral("the file ends before the line of hyphens that "
							      "starts the marker list"));
	}

	// The indented lines of a note, up to a separator (session note) or the
	// end of the file (closing note). Blank lines around it are not part of
	// it: the writer trims notes.
	QString noteBlock(bool stopAtSeparator)
	{
		QStringList pieces;
		while (at < lines.size()) {
			const QString &line = lines.at(at);
			// A session note ends at the separator; a marker line there
			// means the separator was lost.
			if (stopAtSeparator && (isSeparator(line) || isMarkerLabel(line)))
				break;
			pieces.append(line.trimmed());
			++at;
		}
		while (!pieces.isEmpty() && pieces.first().isEmpty())
			pieces.removeFirst();
		while (!pieces.isEmpty() && pieces.last().isEmpty())
			pieces.removeLast();
		return pieces.join(QLatin1Char('\n'));
	}

	struct TimeLine {
		QString name;
		TimePoint point;
		bool open = false;
	};

	bool readTimeLine(int index, TimeLine *out)
	{
		static const QRegularExpression pattern(QStringLiteral(
			"^\\s*(START|END|AT)\\s+(~?)\\s*(\\?\\?:\\?\\?:\\?\\?|--:--:--|\\d{1,7}:\\d{1,2}:\\d{1,2})(?:\\s+(.*))?$"));
		const QRegularExpressionMatch match = pattern.match(lines.at(index));
		if (!match.hasMatch())
			return fail(index,
				    QStringLiteral("expected a time line such as \"  START   00:01:02   note\""));
		out->name = match.captured(1);
		const QString time = match.captured(3);
		const QString text = match.captured(4);
		TimePoint &point = out->point;
		if (time == QLatin1String("--:--:--")) {
			if (out->name != QLatin1String("END"))
				return fail(index,
					    QStringLiteral("only the END of a clip can be still open (--:--:--)"));
			if (!text.isEmpty() && text != QLatin1String("(clip still open)"))
				return fail(index, QStringLiteral("an open clip's END line takes no note"));
			out->open = true;
			return true;
		}
		if (time == QLatin1String("??:??:??")) {
			point.quality = TimeQuality::Unknown;
		} else {
			const QStringList parts = time.split(QLatin1Char(':'));
			const qint64 hours = parts.at(0).toLongLong();
			const qint64 minutes = parts.at(1).toLongLong();
			const qint64 seconds = parts.at(2).toLongLong();
			if (minutes > 59 || seconds > 59)
				return fail(index, QStringLiteral("minutes and seconds go up to 59"));
			point.quality = match.captured(2).isEmpty() ? TimeQuality::Exact : TimeQuality::Estimated;
			point.ms = hours * 3600000 + minutes * 60000 + seconds * 1000;
		}
		splitText(text, &point);
		return true;
	}

	// "note  (reason)", "(reason)", "note" or "(no note)". A note that
	// itself ends in "  (...)" reads as note and reason; the line it gives
	// back is the same.
	static void splitText(const QString &text, TimePoint *point)
	{
		if (text.isEmpty() || text == QLatin1String("(no note)"))
			return;
		// An empty reason is never written in parentheses.
		if (text.endsWith(QLatin1Char(')'))) {
			const int split = int(text.lastIndexOf(QLatin1String("  (")));
			if (split > 0 && split + 4 < text.size()) {
				point->note = text.left(split);
				point->reason = text.mid(split + 3, text.size() - split - 4);
				return;
			}
			if (text.startsWith(QLatin1Char('(')) && text.size() > 2) {
				point->reason = text.mid(1, text.size() - 2);
				return;
			}
		}
		point->note = text;
	}

	bool expectTimeLine(const QString &label, const QString &name, TimeLine *out)
	{
		if (atEnd() || isMarkerLabel(lines.at(at)) || isSeparator(lines.at(at)))
			return fail(at, QStringLiteral("%1 needs its %2 line").arg(label, name));
		if (!readTimeLine(at, out))
			return false;
		if (out->name != name)
			return fail(at,
				    QStringLiteral("%1 needs its %2 line here, not %3").arg(label, name, out->name));
		++at;
		return true;
	}

	static const QRegularExpression &labelPattern()
	{
		static const QRegularExpression pattern(QStringLiteral("^(Clip|Mark)\\s+\\d+$"));
		return pattern;
	}

	static bool isMarkerLabel(const QString &line) { return labelPattern().match(line).hasMatch(); }

	bool readMarkers(Session *session)
	{
		while (!atEnd()) {
			const QString line = lines.at(at);
			if (isSeparator(line)) {
				++at;
				footerSeen = true;
				return true;
			}
			if (line == QLatin1String("(no markers yet)")) {
				++at;
				continue;
			}
			const QRegularExpressionMatch match = labelPattern().match(line);
			if (!match.hasMatch()) {
				TimeLine ignored;
				if (readTimeLine(at, &ignored))
					return fail(at, QStringLiteral("a time line without a marker: a line such as "
								       "\"Clip 1\" or \"Mark 1\" goes above it"));
				return fail(at, QStringLiteral("expected a marker such as \"Clip 1\" or \"Mark 1\""));
			}
			++at;
			Marker marker;
			marker.id = session->nextId++;
			if (match.captured(1) == QLatin1String("Mark")) {
				marker.type = MarkerType::Mark;
				TimeLine moment;
				if (!expectTimeLine(line, QStringLiteral("AT"), &moment))
					return false;
				marker.start = moment.point;
			} else {
				marker.type = MarkerType::Clip;
				TimeLine start;
				TimeLine end;
				if (!expectTimeLine(line, QStringLiteral("START"), &start) ||
				    !expectTimeLine(line, QStringLiteral("END"), &end))
					return false;
				marker.start = start.point;
				marker.end = end.point;
				marker.open = end.open;
			}
			session->markers.append(marker);
		}
		return true;
	}

	bool readFooter(Session *session)
	{
		if (!footerSeen || atEnd())
			return true;
		if (lines.at(at) != QLatin1String("Closing note:")) {
			session->endLine = lines.at(at);
			++at;
			if (atEnd())
				return true;
			if (lines.at(at) != QLatin1String("Closing note:"))
				return fail(at,
					    QStringLiteral("after the end line only a \"Closing note:\" may follow"));
		}
		++at;
		session->closingNote = noteBlock(false);
		return true;
	}

	const QStringList &lines;
	int at = 0;
	bool footerSeen = false;
};

} // namespace

QString NotesReadError::text() const
{
	return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(message) : message;
}

bool readNotesText(const QByteArray &bytes, Session *session, NotesReadError *error)
{
	const int invalid = invalidUtf8At(bytes);
	if (invalid >= 0) {
		if (error) {
			error->line = lineOfByte(bytes, invalid);
			error->message = QStringLiteral("not UTF-8 text");
		}
		return false;
	}
	QString text = QString::fromUtf8(bytes);
	if (text.startsWith(QChar(0xFEFF)))
		text.remove(0, 1);

	const QStringList lines = splitLines(text);
	Reader reader(lines);
	if (!reader.read(session)) {
		if (error)
			*error = reader.error;
		return false;
	}
	return true;
}

} // namespace tallyhook
