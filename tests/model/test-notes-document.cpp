/*
 * Pins down the exact text of the notes file that a session writes. Each test fills a Session,
 * calls documentText() and compares the result with literal bytes, with a list of lines joined by
 * CR LF, or with one expected line. The parts come in a fixed order: header, optional session
 * note, separator, markers, optional footer. Because the same layout is read back by the notes
 * reader, a change in wording or spacing here has to be matched there.
 */
#include "model/session.hpp"
#include "tests/support/marker-builders.hpp"

#include <QtTest>

using namespace tallyhook;

namespace {

// Ends the last line as well as the ones between: {"a", "b"} gives "a\r\nb\r\n".
QString crlf(const QStringList &lines)
{
	return lines.join("\r\n") + "\r\n";
}

// A QDateTime built without a time zone is local time, so the header shows 20:00:00 on any
// machine.
const QDateTime evening(QDate(2024, 5, 1), QTime(20, 0, 0));

Session recordingSession()
{
	Session session;
	session.kind = SessionKind::Recording;
	session.recordingPath = "/srv/videos/evening-run.mkv";
	session.started = evening;
	session.active = true;
	return session;
}

// The header that recordingSession() produces. Name, folder and start must be kept in step with
// the values set there; the optional note and the separator come after these lines.
const QStringList recordingHeader = {
	"ZARA DUDOR",
	"Recording: evening-run.mkv",
	"Folder:    /srv/videos",
	"Started:   2024-05-01 20:00:00",
	"Times match the position in the video file.",
	"~ = estimated time, ??:??:?? = unknown time",
};

const QString separator = QString(50, '-');

} // namespace

class NotesDocumentTest : public QObject {
	Q_OBJECT

private slots:
	// Covers the marker lines in one document: exact, estimated, unknown and still open times,
	// with a note, a reason, both or neither.
	void runningRecordingExample()
	{
		Session session = recordingSession();
		session.sessionNote = "First try of the new route";
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 62000, "Nice combo"),
		    point(TimeQuality::Exact, 130000));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 180000, "funny chat"));
		// A point with both texts shows the note first and the reason after it in brackets. The
		// end has only a reason, which then takes the place of "(no note)".
		add(session, MarkerType::Clip,
		    point(TimeQuality::Estimated, 270000, "boss fight", "already in progress when START was pressed"),
		    point(TimeQuality::Unknown, 0, QString(), "START was pressed again before END"));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 540000), TimePoint(), true);

		// Times are milliseconds in the session and h:m:s here: 62000 is 62 seconds, so 00:01:02.
		// The "~" of an estimated time uses up one of the blanks before it, which keeps the digits
		// in one column.
		const QByteArray expected =
			"ZARA DUDOR\r\n"
			"Recording: evening-run.mkv\r\n"
			"Folder:    /srv/videos\r\n"
			"Started:   2024-05-01 20:00:00\r\n"
			"Times match the position in the video file.\r\n"
			"~ = estimated time, ??:??:?? = unknown time\r\n"
			"\r\n"
			"Recording note:\r\n"
			"  First try of the new route\r\n"
			"--------------------------------------------------\r\n"
			"\r\n"
			"Clip 1\r\n"
			"  START   00:01:02   Nice combo\r\n"
			"  END     00:02:10   (no note)\r\n"
			"\r\n"
			"Mark 1\r\n"
			"  AT      00:03:00   funny chat\r\n"
			"\r\n"
			"Clip 2\r\n"
			"  START  ~00:04:30   boss fight  (already in progress when START was pressed)\r\n"
			"  END     ??:??:??   (START was pressed again before END)\r\n"
			"\r\n"
			"Clip 3\r\n"
			"  START   00:09:00   (no note)\r\n"
			"  END     --:--:--   (clip still open)\r\n";
		QCOMPARE(session.documentText().toUtf8(), expected);
	}

	void endedStreamExample()
	{
		Session session;
		session.kind = SessionKind::Stream;
		session.started = evening;
		session.endLine = "Stream stopped at 00:58:31 (2024-05-01 20:58:31)";
		session.closingNote = "Short test stream.\n\nNo highlights.";

		// A stream has no file, so the folder line is missing and the second line is fixed text.
		// The empty line inside the closing note is still written with its indent of two blanks.
		const QByteArray expected = "ZARA DUDOR\r\n"
					    "Stream (not recorded)\r\n"
					    "Started:   2024-05-01 20:00:00\r\n"
					    "Times match the elapsed stream time.\r\n"
					    "~ = estimated time, ??:??:?? = unknown time\r\n"
					    "--------------------------------------------------\r\n"
					    "\r\n"
					    "(no markers yet)\r\n"
					    "\r\n"
					    "--------------------------------------------------\r\n"
					    "Stream stopped at 00:58:31 (2024-05-01 20:58:31)\r\n"
					    "\r\n"
					    "Closing note:\r\n"
					    "  Short test stream.\r\n"
					    "  \r\n"
					    "  No highlights.\r\n";
		QCOMPARE(session.documentText().toUtf8(), expected);
	}

	// The footer exists only when one of its two texts is set. It opens with an empty line and a
	// separator, and a further empty line parts the two texts when both are there.
	void footer_data()
	{
		QTest::addColumn<QString>("endLine");
		QTest::addColumn<QString>("closingNote");
		QTest::addColumn<QStringList>("footer");
		QTest::newRow("neither") << QString() << QString() << QStringList();
		QTest::newRow("end line only") << "OBS closed at 00:10:00" << QString()
					       << QStringList{"", separator, "OBS closed at 00:10:00"};
		QTest::newRow("closing note only")
			<< QString() << "done" << QStringList{"", separator, "Closing note:", "  done"};
		QTest::newRow("both") << "OBS closed at 00:10:00"
				      << "done" << QStringList{"", separator,       "OBS closed at 00:10:00",
							       "", "Closing note:", "  done"};
	}
	void footer()
	{
		QFETCH(QString, endLine);
		QFETCH(QString, closingNote);
		QFETCH(QStringList, footer);
		Session session = recordingSession();
		session.endLine = endLine;
		session.closingNote = closingNote;
		// Comparing the whole document also proves that the row "neither" adds nothing after the
		// markers.
		QCOMPARE(session.documentText(),
			 crlf(recordingHeader + QStringList{separator, "", "(no markers yet)"} + footer));
	}

	// Note blocks: one line per line break (CR LF, CR or LF), each trimmed and indented.
	void noteBlocks_data()
	{
		QTest::addColumn<QString>("note");
		QTest::addColumn<QStringList>("lines");
		QTest::newRow("CR LF") << "first\r\nsecond" << QStringList{"  first", "  second"};
		QTest::newRow("lone LF") << "first\nsecond" << QStringList{"  first", "  second"};
		QTest::newRow("lone CR") << "first\rsecond" << QStringList{"  first", "  second"};
		// The first CR is a break of its own and the CR LF is the second, which leaves an empty
		// line between "a" and "b".
		QTest::newRow("CR then CR LF") << "a\r\r\nb" << QStringList{"  a", "  ", "  b"};
		QTest::newRow("blank line inside") << "a\n\nb" << QStringList{"  a", "  ", "  b"};
		// A break at the very end still starts a new line, so the block ends with an indented
		// empty one.
		QTest::newRow("trailing newline") << "a\n" << QStringList{"  a", "  "};
		QTest::newRow("blanks trimmed") << "  a  \n\tb" << QStringList{"  a", "  b"};
		// A broken UTF-16 sequence (a lone surrogate) in the note changes nothing.
		QTest::newRow("lone surrogate") << QString("a\r\nb%1\rc").arg(QChar(0xDC00))
						<< QStringList{"  a", QString("  b%1").arg(QChar(0xDC00)), "  c"};
		// These would be swallowed if the note were used as a pattern for QString::arg().
		QTest::newRow("percent signs") << "100% %1 %2" << QStringList{"  100% %1 %2"};
	}
	void noteBlocks()
	{
		QFETCH(QString, note);
		QFETCH(QStringList, lines);
		Session session = recordingSession();
		session.sessionNote = note;
		QCOMPARE(session.documentText(), crlf(recordingHeader + QStringList{"", "Recording note:"} + lines +
						      QStringList{separator, "", "(no markers yet)"}));

		// Only the title of the block depends on the kind of session.
		session.kind = SessionKind::Stream;
		QVERIFY(session.documentText().contains("\r\nStream note:\r\n"));
	}

	// Marker notes are written exactly as typed, whatever they hold.
	void markerNotesKeptAsTyped_data()
	{
		QTest::addColumn<QString>("note");
		QTest::newRow("placeholders") << "%1 and %2 and %L1";
		QTest::newRow("tab") << "a\tb";
		QTest::newRow("non-Latin") << QString::fromUtf8("Сцена босса 第二幕");
		QTest::newRow("emoji") << QString::fromUtf8("clutch \xF0\x9F\x94\xA5\xF0\x9F\x98\x82");
	}
	void markerNotesKeptAsTyped()
	{
		QFETCH(QString, note);
		Session session = recordingSession();
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 1000, note, "%1 reason"));
		// Joined with + and not with arg(), which would replace the "%1" that the test wants to
		// find unchanged.
		const QString expected = "  AT      00:00:01   " + note + "  (%1 reason)\r\n";
		QVERIFY2(session.documentText().contains(expected), qPrintable(session.documentText()));
	}

	// A line break pasted into a one-line field becomes a space, wherever the
	// field is written, so that every line of the file ends in CR LF and no
	// piece of a note starts a line of its own.
	void lineBreaksInOneLineFields_data()
	{
		QTest::addColumn<QString>("field");
		QTest::addColumn<QString>("lineBreak");
		QTest::addColumn<QString>("tail");
		// Five fields, four kinds of break and two tails make 40 rows.
		const QStringList fields = {"mark note", "clip end reason", "recording name", "folder name",
					    "end line"};
		const QList<QPair<const char *, QString>> breaks = {{"CR LF", "\r\n"},
								    {"CR", "\r"},
								    {"LF", "\n"},
								    {"LF CR", "\n\r"}};
		// A broken UTF-16 sequence (a lone surrogate) elsewhere in the field changes nothing.
		const QList<QPair<const char *, QString>> tails = {
			{"", "tail"},
			{", lone surrogate", QString("tail%1").arg(QChar(0xD800))}};
		for (const QString &field : fields)
			for (const auto &lineBreak : breaks)
				for (const auto &tail : tails)
					QTest::addRow("%s, %s%s", qPrintable(field), lineBreak.first, tail.first)
						<< field << lineBreak.second << tail.second;
	}
	void lineBreaksInOneLineFields()
	{
		QFETCH(QString, field);
		QFETCH(QString, lineBreak);
		QFETCH(QString, tail);
		// The pasted text starts like a marker heading and continues with "tail". If the break got
		// through, "tail" would begin a line of its own.
		const QString pasted = "Clip 9" + lineBreak + tail;
		// Two breaks in a row become two spaces, one each.
		const QString flattened =
			QString("Clip 9") + (lineBreak.size() == 2 && lineBreak != "\r\n" ? "  " : " ") + tail;

		Session session = recordingSession();
		QString expectedLine;
		if (field == "mark note") {
			add(session, MarkerType::Mark, point(TimeQuality::Exact, 1000, pasted));
			expectedLine = "  AT      00:00:01   " + flattened;
		} else if (field == "clip end reason") {
			add(session, MarkerType::Clip, point(TimeQuality::Exact, 1000),
			    point(TimeQuality::Unknown, 0, QString(), pasted));
			expectedLine = "  END     ??:??:??   (" + flattened + ")";
		} else if (field == "recording name") {
			// The extension follows the pasted text, so the break falls inside the file name. In
			// the folder case it falls inside a directory name.
			session.recordingPath = "/srv/videos/" + pasted + ".mkv";
			expectedLine = "Recording: " + flattened + ".mkv";
		} else if (field == "folder name") {
			session.recordingPath = "/srv/" + pasted + "/run.mkv";
			expectedLine = "Folder:    /srv/" + flattened;
		} else {
			session.endLine = "File split at 00:01:00. Notes continue in the notes file for " + pasted;
			expectedLine = "File split at 00:01:00. Notes continue in the notes file for " + flattened;
		}

		const QString text = session.documentText();
		// The line breaks on both sides make sure that the field fills exactly one whole line, not
		// just part of one.
		QVERIFY2(text.contains("\r\n" + expectedLine + "\r\n"), qPrintable(text));
		QVERIFY2(!text.contains("\r\ntail"), qPrintable(text));
		// Checks the pairs from both sides: a CR must stand before each LF, and an LF must follow
		// each CR.
		for (int i = 0; i < text.size(); ++i) {
			if (text[i] == '\n')
				QVERIFY2(i > 0 && text[i - 1] == '\r', qPrintable(QString("lone LF at %1").arg(i)));
			if (text[i] == '\r')
				QVERIFY2(i + 1 < text.size() && text[i + 1] == '\n',
					 qPrintable(QString("lone CR at %1").arg(i)));
		}
	}

	// 100 hours are 360000000 ms. The hours take a third digit instead of being cut or wrapped, so
	// the note moves one column to the right.
	void hundredHoursPushesTextRight()
	{
		Session session = recordingSession();
		add(session, MarkerType::Mark, point(TimeQuality::Exact, qint64(100) * 3600000, "late"));
		QVERIFY(session.documentText().contains("\r\n  AT      100:00:00   late\r\n"));
	}

	// A new session counts as a recording. With an empty path the "Recording:" line is still
	// written, with nothing after its blank, so the header keeps its shape.
	void reasonAloneAndRecordingWithoutPath()
	{
		Session session;
		session.started = evening;
		add(session, MarkerType::Clip, point(TimeQuality::Unknown, 0, QString(), "START was not pressed"),
		    point(TimeQuality::Exact, 300000, "goal"));
		const QString text = session.documentText();
		QVERIFY(text.contains(
			"\r\n  START   ??:??:??   (START was not pressed)\r\n  END     00:05:00   goal\r\n"));
		QVERIFY(text.startsWith("ZARA DUDOR\r\nRecording: \r\n"));
	}
};

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(NotesDocumentTest)
#include "test-notes-document.moc"
