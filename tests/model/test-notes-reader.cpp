/*
 * Checks that a notes file can be read back into the session it came from. Sessions are written
 * with documentText(), the bytes are passed to readNotesText() as they are or after an edit, and
 * the result is compared as records or by writing it out again. Edits with a clear meaning must
 * give the original document. Damaged files must fail with a message and a line number and leave
 * the caller's session alone.
 */
#include "tests/support/marker-builders.hpp"
#include "model/notes-reader.hpp"
#include "tests/support/random-session.hpp"
#include "model/session.hpp"

#include <QtTest>

using namespace tallyhook;

namespace {

const QDateTime evening(QDate(2024, 5, 1), QTime(20, 0, 0));

// The example of a running recording, as the panel writes it.
Session exampleSession()
{
	Session session;
	session.recordingPath = "/srv/videos/evening-run.mkv";
	session.started = evening;
	session.sessionNote = "First try of the new route";
	// The four markers are added in order of time, so ids 1 to 4 are also their order in the file.
	// Tests that compare by index or look up id 2 rely on that.
	add(session, MarkerType::Clip, point(TimeQuality::Exact, 62000, "Nice combo"),
	    point(TimeQuality::Exact, 130000));
	add(session, MarkerType::Mark, point(TimeQuality::Exact, 180000, "funny chat"));
	add(session, MarkerType::Clip,
	    point(TimeQuality::Estimated, 270000, "boss fight", "already in progress when START was pressed"),
	    point(TimeQuality::Unknown, 0, QString(), "START was pressed again before END"));
	add(session, MarkerType::Clip, point(TimeQuality::Exact, 540000), TimePoint(), true);
	session.endLine = "Recording stopped at 00:10:00 (2024-05-01 20:10:00)";
	session.closingNote = "good run\n\nagain tomorrow";
	return session;
}

QByteArray exampleText()
{
	return exampleSession().documentText().toUtf8();
}

// A caller that passes no error still notices a failure, because the path "(not read)" matches no
// expected session.
Session read(const QByteArray &bytes, NotesReadError *error = nullptr)
{
	Session session;
	NotesReadError ignored;
	if (!readNotesText(bytes, &session, error ? error : &ignored))
		session.recordingPath = "(not read)";
	return session;
}

} // namespace

class NotesReaderTest : public QObject {
	Q_OBJECT

private slots:
	// document -> read -> document gives the same bytes.
	void roundTripOfRandomSessions()
	{
		for (quint32 seed = 1; seed <= 2000; ++seed) {
			// The seed alone decides the session, and a failure message names it, so one bad case
			// can be run again by itself.
			const Session original = RandomSession(seed).make();
			const QByteArray text = original.documentText().toUtf8();
			Session back;
			NotesReadError error;
			// The two-argument arg() fills both places in one pass, so percent signs in the notes
			// are not taken for placeholders.
			QVERIFY2(readNotesText(text, &back, &error),
				 qPrintable(QString("seed %1: %2\n%3")
						    .arg(seed)
						    .arg(error.text(), QString::fromUtf8(text))));
			// Texts are compared, not sessions, since writing already changes some input: a line
			// break in a one-line field becomes a blank, for example.
			QVERIFY2(back.documentText().toUtf8() == text,
				 qPrintable(QString("seed %1:\n%2\n---- read back as ----\n%3")
						    .arg(seed)
						    .arg(QString::fromUtf8(text), back.documentText())));
		}
	}

	void readsTheRecords()
	{
		const Session back = read(exampleText());
		const Session original = exampleSession();
		QCOMPARE(back.kind, SessionKind::Recording);
		QCOMPARE(back.recordingPath, original.recordingPath);
		QCOMPARE(back.started, evening);
		QCOMPARE(back.sessionNote, original.sessionNote);
		QCOMPARE(back.endLine, original.endLine);
		QCOMPARE(back.closingNote, original.closingNote);
		QCOMPARE(back.active, false);
		// Four markers were read and numbered from 1, so the next free id is 5.
		QCOMPARE(back.nextId, 5);
		QCOMPARE(back.markers.size(), original.markers.size());
		for (int i = 0; i < original.markers.size(); ++i)
			QCOMPARE(back.markers.at(i), original.markers.at(i));
	}

	// Files edited by hand whose meaning is clear read as the original.
	void handEditedFiles_data()
	{
		QTest::addColumn<QByteArray>("bytes");
		const QByteArray text = exampleText();
		QByteArray lf = text;
		lf.replace("\r\n", "\n");
		QByteArray cr = text;
		cr.replace("\r\n", "\r");
		QByteArray blank = text;
		// Adds empty lines before and after the title, inside the header, between markers and at
		// the end; none of them may change what is read.
		blank.replace("\r\nClip 2", "\r\n\r\n\r\nClip 2")
			.replace("ZARA DUDOR\r\n", "\r\n\r\nZARA DUDOR\r\n\r\n");
		blank.replace("Started:", "\r\nStarted:");
		blank.append("\r\n\r\n");
		QByteArray trailing = text;
		trailing.replace("\r\n", " \t\r\n");
		QByteArray spacing = text;
		// Hours, minutes and seconds may have a single digit, the indent may be missing or a tab,
		// and blanks may follow the "~".
		spacing.replace("  START   00:01:02   Nice", "START 0:1:2 Nice")
			.replace("  START  ~00:04:30", "\tSTART ~ 0:04:30");
		QByteArray shortSeparator = text;
		// Both separators, before the markers and before the footer, shrink from 50 dashes to 20.
		shortSeparator.replace(QByteArray(50, '-'), QByteArray(20, '-'));
		QByteArray unindented = text;
		unindented.replace("  good run", "good run");
		QByteArray mixedEnds = text;
		mixedEnds.replace("Mark 1\r\n", "Mark 1\n").replace("Clip 3\r\n", "Clip 3\r");

		QTest::newRow("as written") << text;
		QTest::newRow("LF line ends") << lf;
		QTest::newRow("CR line ends") << cr;
		QTest::newRow("mixed line ends") << mixedEnds;
		QTest::newRow("blank lines added") << blank;
		QTest::newRow("white space at line ends") << trailing;
		QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF") + text;
		QTest::newRow("time lines spaced differently") << spacing;
		QTest::newRow("shorter separator") << shortSeparator;
		QTest::newRow("note line not indented") << unindented;
		// replace() edits in place, so each row works on its own copy of the text.
		QTest::newRow("folder ends in a slash") << QByteArray(text).replace("/srv/videos", "/srv/videos/");
		// A doubled slash and the blanks and slashes at the end are dropped, which leaves
		// "/srv/videos".
		QTest::newRow("folder ends in blanks and slashes")
			<< QByteArray(text).replace("/srv/videos", "/srv//videos / /");
		QTest::newRow("folder ends in a dot and a blank")
			<< QByteArray(text).replace("/srv/videos", "/srv/videos /. /");
	}
	void handEditedFiles()
	{
		QFETCH(QByteArray, bytes);
		NotesReadError error;
		const Session back = read(bytes, &error);
		QVERIFY2(error.message.isEmpty(), qPrintable(error.text()));
		// The rewritten document must equal the original, so the edits leave no trace in a later
		// save.
		QCOMPARE(back.documentText(), exampleSession().documentText());
	}

	// A folder line an editor left odd, with no meaning to compare with,
	// reads as a folder that the document writes back in a line that reads
	// the same again.
	void oddFoldersReadBackTheSame_data()
	{
		QTest::addColumn<QByteArray>("folder");
		QTest::newRow("a blank alone") << QByteArray("./\f/");
		QTest::newRow("relative, blank at the end") << QByteArray("videos \t/");
	}
	void oddFoldersReadBackTheSame()
	{
		QFETCH(QByteArray, folder);
		const QByteArray text = exampleText().replace("/srv/videos", folder);
		NotesReadError error;
		const Session once = read(text, &error);
		QVERIFY2(error.message.isEmpty(), qPrintable(error.text()));
		const QString document = once.documentText();
		// Lines count from 0 here: title, recording name, folder.
		const QString folderLine = document.split(QStringLiteral("\r\n")).at(2);
		// White space at the end of a line is ignored when reading, so a folder written with a
		// blank at its end would come back different.
		QVERIFY2(folderLine.startsWith("Folder:") && !folderLine.back().isSpace(), qPrintable(folderLine));
		QCOMPARE(read(document.toUtf8()).documentText(), document);
	}

	// What hand edits mean beyond the writer's own output.
	void handEditedMeanings()
	{
		QByteArray text = exampleText();
		text.replace("  AT      00:03:00   funny chat", "  AT     ~1234:05:06   far later");
		const Session back = read(text);
		// The id comes from the position in the file, so the mark is still number 2 although its
		// new time is the latest.
		const Marker *mark = back.findMarker(2);
		QVERIFY(mark);
		// 1234:05:06 is 4442706 seconds, or 4442706000 ms. That is too large for a 32-bit int,
		// hence the LL.
		QCOMPARE(mark->start, point(TimeQuality::Estimated, (1234 * 3600 + 5 * 60 + 6) * 1000LL, "far later"));

		// The least a file needs: the start may be empty, the two lines explaining the times may
		// be missing, and a time line may end without a note.
		const Session stream =
			read("ZARA DUDOR\nStream (not recorded)\nStarted:\n-----------\nMark 1\n  AT 0:0:5\n");
		QCOMPARE(stream.kind, SessionKind::Stream);
		QVERIFY(stream.started.isNull());
		QCOMPARE(stream.markers.size(), 1);
		QCOMPARE(stream.markers.first().start, point(TimeQuality::Exact, 5000));
	}

	// Files that cannot be read: a clear message with the line, nothing read.
	void unreadableFiles_data()
	{
		QTest::addColumn<QByteArray>("bytes");
		QTest::addColumn<int>("line");
		QTest::addColumn<QString>("message");
		const QByteArray text = exampleText();
		// Works on a copy, so that each row damages the intact example in one way only.
		auto replaced = [&text](const QByteArray &from, const QByteArray &to) {
			return QByteArray(text).replace(from, to);
		};
		// Line numbers count from 1; 0 stands for an error that belongs to no line.
		QTest::newRow("empty") << QByteArray() << 0 << "not a time notes file";
		QTest::newRow("other text") << QByteArray("hello\n") << 1 << "not a time notes file";
		// The byte FF never occurs in UTF-8, and C0 AE in the next row is an overlong form of a
		// full stop. Both are refused, not replaced by a substitute character.
		QTest::newRow("not UTF-8") << replaced("funny chat", "funny \xFF chat") << 17 << "not UTF-8";
		QTest::newRow("overlong UTF-8") << replaced("Nice", "N\xC0\xAE") << 13 << "not UTF-8";
		QTest::newRow("no folder") << replaced("Folder:", "Place:") << 3 << "\"Folder:\"";
		QTest::newRow("folder in the file name")
			<< replaced("Recording: evening-run.mkv", "Recording: evening-run.mkv: /") << 2
			<< "holds a folder";
		QTest::newRow("a folder for a file name")
			<< replaced("Recording: evening-run.mkv", "Recording: ..") << 2 << "names a folder";
		QTest::newRow("bad start")
			<< replaced("2024-05-01 20:00:00\r\nTimes", "yesterday\r\nTimes") << 4 << "2024-05-01 20:00:00";
		QByteArray noSeparator = text;
		noSeparator.replace(noSeparator.indexOf(QByteArray(50, '-')), 50, "");
		QTest::newRow("no separator") << noSeparator << 12 << "unexpected line in the header";
		QTest::newRow("cut in the header") << text.left(text.indexOf("Started:")) << 4 << "\"Started:\"";
		QTest::newRow("stray line")
			<< replaced("Mark 1\r\n", "Remark 1\r\n") << 16 << "\"Clip 1\" or \"Mark 1\"";
		QTest::newRow("time line without marker") << replaced("Mark 1\r\n", "") << 16 << "without a marker";
		QTest::newRow("clip without END")
			<< replaced("  END     00:02:10   (no note)\r\n", "") << 15 << "Clip 1 needs its END line";
		QTest::newRow("mark with START") << replaced("  AT      00:03:00", "  START   00:03:00") << 17
						 << "Mark 1 needs its AT line here";
		QTest::newRow("61 minutes") << replaced("00:01:02", "00:61:02") << 13 << "up to 59";
		QTest::newRow("open mark")
			<< replaced("  AT      00:03:00", "  AT      --:--:--") << 17 << "only the END";
		QTest::newRow("note on open end")
			<< replaced("(clip still open)", "still going") << 25 << "takes no note";
		QTest::newRow("second end line") << replaced("\r\n\r\nClosing note:", "\r\nmore\r\nClosing note:") << 29
						 << "only a \"Closing note:\"";
		QTest::newRow("file cut in a clip")
			<< text.left(text.indexOf("  END     ??")) << 21 << "Clip 2 needs its END line";
	}
	void unreadableFiles()
	{
		QFETCH(QByteArray, bytes);
		QFETCH(int, line);
		QFETCH(QString, message);
		Session session;
		// A marker value: a failed read must leave it, and the empty marker list, as they were.
		session.recordingPath = "untouched";
		NotesReadError error;
		QVERIFY(!readNotesText(bytes, &session, &error));
		QVERIFY2(error.message.contains(message), qPrintable(error.text()));
		QCOMPARE(error.line, line);
		QCOMPARE(session.recordingPath, QString("untouched"));
		QVERIFY(session.markers.isEmpty());
	}
};

// No application object is created; reading and writing the text needs no event loop.
QTEST_APPLESS_MAIN(NotesReaderTest)
#include "test-notes-reader.moc"
