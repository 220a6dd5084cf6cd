/*
 * Builds small marker sessions in memory, runs the exporters on them, and checks the outcome both
 * against literal text and by reading it back with separate readers: a chapter-line check, a small
 * EDL reader, QXmlStreamReader and Python's csv module. An export yields a result that carries
 * text, further files, left-out markers, notes and a failure, and the tests look at these parts
 * separately. The English report is compared on its own, so a change of wording shows up there and
 * not in the format tests. The last tests go on from the result to target paths and to files in a
 * temporary folder. The tests keep no state between them, so they can be run singly or in another
 * order.
 */
#include "export/export-files.hpp"
#include "export/export-formats.hpp"
#include "export/export-report-text.hpp"
#include "tests/support/marker-builders.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

#include <sys/stat.h>

using namespace tallyhook;

// Test columns are held by meta-type, so an enum or struct used in addColumn and QFETCH is
// declared to Qt first. The macro specialises a Qt template, which is why these lines stand at
// global scope and ahead of the anonymous namespace.
Q_DECLARE_METATYPE(ExportFormat)
Q_DECLARE_METATYPE(LeftOutReason)
Q_DECLARE_METATYPE(ExportFailureKind)
Q_DECLARE_METATYPE(ExportFailure)
Q_DECLARE_METATYPE(QList<ExportNote>)

namespace {

// What a failed check prints: the report as the command line words it.
QByteArray report(const ExportResult &result)
{
	// QVERIFY2 takes its message as a const char *, and QByteArray converts to one where QString
	// does not.
	return englishExportReport(result).join('\n').toUtf8();
}

// Keeps the order of result.leftOut and any repeated label, so a caller can compare the list
// directly and thereby check the order of reporting too.
QStringList leftOutLabels(const ExportResult &result, LeftOutReason reason)
{
	QStringList labels;
	for (const LeftOutMarker &m : result.leftOut) {
		if (m.reason == reason)
			labels << m.label;
	}
	return labels;
}

// The base of the test sessions. The file name matters to the EDL tests: "evening run" is expected
// as the title and "evening run.mkv" as the clip name, so a new path here means new expectations
// there.
Session recording()
{
	Session session;
	session.recordingPath = "/srv/videos/evening run.mkv";
	session.started = QDateTime(QDate(2024, 5, 1), QTime(20, 0, 0));
	return session;
}

// Every kind of marker that has no place on a timeline, between two that do.
Session sessionWithUnknowns()
{
	// Labels follow the order of display, not the order of adding: the "lost" mark is added before
	// the one at 20 s, yet it is Mark 2 and the other Mark 1. Only Clip 1 (10 to 40 s), Clip 4
	// (200 to 230 s) and Mark 1 have a full place in time.
	Session session = recording();
	add(session, MarkerType::Clip, point(TimeQuality::Exact, 10000, "first"), point(TimeQuality::Exact, 40000));
	add(session, MarkerType::Mark, point(TimeQuality::Unknown, 0, "lost"));
	// Clip 2: the start is unknown and the end known, so its place in the order comes from 70 s.
	add(session, MarkerType::Clip, point(TimeQuality::Unknown, 0), point(TimeQuality::Exact, 70000));
	// Clip 3: here the end is the unknown one, and it carries a reason text that leftOutMarkers
	// later looks for in the exports.
	add(session, MarkerType::Clip, point(TimeQuality::Exact, 80000),
	    point(TimeQuality::Unknown, 0, QString(), "START was pressed again before END"));
	add(session, MarkerType::Mark, point(TimeQuality::Exact, 20000, "inside"));
	add(session, MarkerType::Clip, point(TimeQuality::Exact, 200000), point(TimeQuality::Exact, 230000));
	// Clip 5: the empty TimePoint with the last argument true makes a clip that has not ended,
	// which is reported as ClipOpen and not as EndUnknown.
	add(session, MarkerType::Clip, point(TimeQuality::Exact, 300000), TimePoint(), true);
	return session;
}

// The note repeats the time in milliseconds, so a title such as "Mark 2: at 15000" shows both
// which marker was written and where it came from. The quality applies to the whole list.
Session marksAt(const QList<qint64> &times, TimeQuality quality = TimeQuality::Exact)
{
	Session session = recording();
	for (qint64 ms : times)
		add(session, MarkerType::Mark, point(quality, ms, QString("at %1").arg(ms)));
	return session;
}

// YouTube's published rules for chapters in a description.
QString youtubeRuleBroken(const QString &text)
{
	// Returns the first rule broken, or a null string when the text keeps them, so a caller
	// compares with QString() and a failure prints the reason. Hours are optional and of any
	// width, while minutes and seconds take two digits: "1:01:02 x" gives 3600 + 60 + 2 = 3662
	// seconds.
	static const QRegularExpression line("^(?:(\\d+):)?(\\d{2}):(\\d{2}) (.+)$");
	if (text.contains('<') || text.contains('>'))
		return "a description cannot hold < or >";
	// Counted in UTF-8 bytes, not characters: 40 letters of two bytes each count as 80.
	if (text.toUtf8().size() > 5000)
		return "more than 5,000 bytes";
	// The text ends with a line feed, and skipping empty parts keeps that from counting as one
	// more line.
	const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
	if (lines.size() < 3)
		return "fewer than three chapters";
	// -1 means that no chapter has been read yet; it cannot be mistaken for a chapter at 0
	// seconds.
	qint64 previous = -1;
	for (const QString &l : lines) {
		const QRegularExpressionMatch m = line.match(l);
		if (!m.hasMatch())
			return "not a chapter line: " + l;
		const qint64 seconds = m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 +
				       m.captured(3).toLongLong();
		// Both the value and the spelling are checked: "0:00:00 x" is zero seconds too, but does
		// not begin with "00:00 " and is turned down.
		if (previous < 0 && (seconds != 0 || !l.startsWith("00:00 ")))
			return "the first chapter is not at 00:00";
		// Works on the whole seconds as written, so 00:20 and 00:30 pass whatever milliseconds
		// they were cut from. A chapter earlier than the one before gives a negative difference
		// and fails here as well.
		if (previous >= 0 && seconds - previous < 10)
			return "chapters less than ten seconds apart: " + l;
		previous = seconds;
	}
	return QString();
}

// One event of a CMX 3600 file, in frames, with the lines that follow it.
struct EdlEvent {
	// Kept with its padding to eight characters, so comparisons need the blanks: "AX      ".
	QString reel;
	// Each out is the first frame after the event: a one-frame event has out = in + 1, and a
	// clip's recordOut equals the recordIn of the next.
	qint64 sourceIn, sourceOut, recordIn, recordOut;
	// The lines up to the next event, such as clip name, comment or marker fields, without the
	// blank ones.
	QStringList lines;
};

// Check error first: when a rule is broken, reading stops and events holds just those read before
// it.
struct EdlFile {
	QString title;
	std::vector<EdlEvent> events;
	QString error; // the first rule broken
};

// Reads an EDL as an importer does: the title and frame-count lines, then
// events numbered 001, 002, ... with three digits, their timecodes valid at
// the rate, source and record of the same length.
EdlFile readEdl(const QString &text, qint64 rate)
{
	// The columns are fixed, blanks included. Capture 1 is the number, 2 the reel, and then come
	// four timecodes of four captures each, starting at 3 (source in), 7 (source out), 11 (record
	// in) and 15 (record out).
	static const QRegularExpression event("^(\\d{3})  (.{8}) V     C        (\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d) "
					      "(\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d) "
					      "(\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d)$");
	EdlFile file;
	// Splitting on CR LF also checks the line ends: a text with bare line feeds stays in one piece
	// and fails the header test below.
	QStringList lines = text.split("\r\n");
	if (lines.size() < 3 || !lines.at(0).startsWith("TITLE: ") || lines.at(1) != "FCM: NON-DROP FRAME") {
		file.error = "no header";
		return file;
	}
	// Skips the seven characters of "TITLE: ".
	file.title = lines.at(0).mid(7);
	// Turns the four captures from first on into a frame count, or -1 if minutes or seconds reach
	// 60 or frames reach the rate. At 30 frames, 00:00:39:29 is 39 * 30 + 29 = 1199. Timecode
	// counts whole frames per second, so rate is the rounded one, 30 for 29.97.
	auto frames = [rate](const QRegularExpressionMatch &m, int first) {
		for (int i = first + 1; i < first + 4; ++i) {
			if (m.captured(i).toInt() >= (i == first + 3 ? rate : 60))
				return qint64(-1);
		}
		return ((m.captured(first).toLongLong() * 60 + m.captured(first + 1).toLongLong()) * 60 +
			m.captured(first + 2).toLongLong()) *
			       rate +
		       m.captured(first + 3).toLongLong();
	};
	for (int i = 2; i < lines.size(); ++i) {
		const QString &line = lines.at(i);
		if (line.isEmpty())
			continue;
		const QRegularExpressionMatch m = event.match(line);
		if (!m.hasMatch()) {
			// A line that is no event belongs to the event before it, unless it begins with a
			// digit: then it is taken for a malformed event and reported. Reading at(0) relies on
			// blank lines having been skipped above.
			if (!line.at(0).isDigit() && !file.events.empty()) {
				file.events.back().lines << line;
				continue;
			}
			file.error = "not an event line: " + line;
			return file;
		}
		// Numbers run on from 1 without a gap. The pattern admits exactly three digits, so a
		// thousandth event would already have failed to match.
		if (m.captured(1).toInt() != int(file.events.size()) + 1) {
			file.error = "event out of order: " + line;
			return file;
		}
		const EdlEvent e{m.captured(2), frames(m, 3), frames(m, 7), frames(m, 11), frames(m, 15), {}};
		// The -1 of frames() has to be caught before the lengths are compared, as two invalid
		// timecodes could otherwise cancel out. An empty event, with out equal to in, is refused
		// too.
		if (e.sourceIn < 0 || e.sourceOut < 0 || e.recordIn < 0 || e.recordOut < 0 ||
		    e.sourceOut <= e.sourceIn || e.sourceOut - e.sourceIn != e.recordOut - e.recordIn) {
			file.error = "bad timecodes: " + line;
			return file;
		}
		file.events.push_back(e);
	}
	return file;
}

} // namespace

// QtTest runs each private slot as a test. A slot named like another with _data at the end is not
// a test itself: it is called first and supplies the rows, and the name is the only link between
// the two. In the rows, values are matched to columns by position, so the order after each newRow
// must follow the addColumn calls.
class ExportsTest : public QObject {
	Q_OBJECT

private slots:
	// Unknown times stay out of every timeline format, are kept in the
	// table, and every export says what it left out.
	void leftOutMarkers_data()
	{
		QTest::addColumn<ExportFormat>("format");
		QTest::addColumn<QStringList>("leftOut");
		// Display order: Clip 1, Mark 1, Clip 2 (by its end), Clip 3 .. Clip 5, Mark 2 (no time).
		const QStringList unknowns = {"Mark 2 TimeUnknown", "Clip 3 EndUnknown", "Clip 5 ClipOpen",
					      "Clip 2 StartUnknown"};
		QTest::newRow("ffmpeg") << ExportFormat::FfmpegChapters << unknowns;
		QTest::newRow("youtube") << ExportFormat::YoutubeChapters << unknowns;
		QTest::newRow("csv") << ExportFormat::Csv << QStringList();
		QTest::newRow("segments") << ExportFormat::Segments << unknowns;
		QTest::newRow("mlt") << ExportFormat::MltProject << unknowns;
		QTest::newRow("edl") << ExportFormat::Edl << unknowns;
	}
	// Turns the left-out markers into strings of label and reason, so that a mismatch is readable.
	// Each format gets the same session, and only the list it is expected to leave out differs.
	void leftOutMarkers()
	{
		QFETCH(ExportFormat, format);
		QFETCH(QStringList, leftOut);
		const ExportResult result = exportSession(sessionWithUnknowns(), format);
		QVERIFY2(result.ok(), report(result));
		// A reason outside this map becomes "another reason", which matches no expected entry and
		// so fails the comparison.
		const QMap<LeftOutReason, QString> names = {{LeftOutReason::TimeUnknown, "TimeUnknown"},
							    {LeftOutReason::EndUnknown, "EndUnknown"},
							    {LeftOutReason::ClipOpen, "ClipOpen"},
							    {LeftOutReason::StartUnknown, "StartUnknown"}};
		QStringList actual;
		for (const LeftOutMarker &m : result.leftOut)
			actual << m.label + " " + names.value(m.reason, "another reason");
		// Both lists are sorted because this test is about which markers are left out and why, not
		// about their order.
		actual.sort();
		leftOut.sort();
		QCOMPARE(actual, leftOut);
		// The report must speak exactly when something was left out: four markers give text, the
		// table gives none.
		QCOMPARE(englishExportReport(result).isEmpty(), leftOut.isEmpty());
		// "lost" is a note and the other a reason text, both from markers without a full time.
		// Finding either outside the table would mean that such a marker had slipped into a
		// timeline.
		for (const char *lost : {"lost", "START was pressed again"})
			QCOMPARE(result.text.contains(lost), format == ExportFormat::Csv);
	}

	// Markers are grouped by reason, with five names at most per group: of seven marks, five are
	// named and 7 - 5 = 2 counted. The number in front is the total over the groups, 7 + 1 = 8.
	void leftOutSummary()
	{
		ExportResult result;
		for (int i = 1; i <= 7; ++i)
			result.leaveOut(QString("Mark %1").arg(i), LeftOutReason::TimeUnknown);
		result.leaveOut("Clip 2", LeftOutReason::ClipOpen);
		QCOMPARE(englishExportReport(result),
			 QStringList("Left out 8 markers: its time is unknown (Mark 1, Mark 2, Mark 3, Mark 4, Mark 5, "
				     "and 2 more); the clip is still open (Clip 2)"));
	}

	void ffmpegChapters()
	{
		Session session = recording();
		// The note holds the characters =, ; and # and a backslash, which have a meaning in
		// ffmpeg's metadata files and must come out with a backslash before them. The estimated
		// start puts "~" before the label, and the end note follows after an arrow.
		add(session, MarkerType::Clip, point(TimeQuality::Estimated, 1500, "a=b;c#d\\e"),
		    point(TimeQuality::Exact, 62250, "done"));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 90000));
		// With a time base of 1/1000, START and END are plain milliseconds. A mark has no length,
		// so both are the same, 90000.
		QCOMPARE(exportFfmpegChapters(session).text,
			 QString(";FFMETADATA1\n"
				 "\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=62250\n"
				 "title=~Clip 1: a\\=b\\;c\\#d\\\\e \u2192 done\n"
				 "\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=90000\nEND=90000\n"
				 "title=Mark 1\n"));
	}

	// Each case against YouTube's rules: 00:00 first, at least three, ten
	// seconds apart; what cannot meet them is refused with the reason.
	void youtubeChapters_data()
	{
		// An empty list of lines stands for a refusal. The leftOut number counts in that case too,
		// so a refused session still has to say what was dropped.
		QTest::addColumn<QList<qint64>>("times");
		QTest::addColumn<QStringList>("lines");
		QTest::addColumn<int>("leftOut");
		// A chapter at zero exists already, so no "Start" is put in.
		QTest::newRow("first at zero")
			<< QList<qint64>{0, 15000, 30000}
			<< QStringList{"00:00 Mark 1: at 0", "00:15 Mark 2: at 15000", "00:30 Mark 3: at 30000"} << 0;
		// "Start" counts as a chapter: two marks and the added line make the three that are
		// needed.
		QTest::newRow("start chapter added")
			<< QList<qint64>{20000, 40000}
			<< QStringList{"00:00 Start", "00:20 Mark 1: at 20000", "00:40 Mark 2: at 40000"} << 0;
		// 5 s is too near the added "Start", so Mark 1 goes. The others keep their numbers, and
		// the list begins with Mark 2.
		QTest::newRow("too close to the start")
			<< QList<qint64>{5000, 30000, 60000}
			<< QStringList{"00:00 Start", "00:30 Mark 2: at 30000", "01:00 Mark 3: at 60000"} << 1;
		// 29999 ms is written 00:29, nine seconds after 00:20. The mark at 40 s is then measured
		// from 00:20, the last chapter kept, not from the one dropped.
		QTest::newRow("nine and a bit seconds apart")
			<< QList<qint64>{20000, 29999, 40000}
			<< QStringList{"00:00 Start", "00:20 Mark 1: at 20000", "00:40 Mark 3: at 40000"} << 1;
		// Just 9001 ms apart, but written as 00:20 and 00:30. The distance is taken between the
		// times as printed, so both stay.
		QTest::newRow("ten seconds as YouTube reads them")
			<< QList<qint64>{20999, 30000}
			<< QStringList{"00:00 Start", "00:20 Mark 1: at 20999", "00:30 Mark 2: at 30000"} << 0;
		// Hours appear only when needed and without a leading zero: 3662000 ms is 1:01:02.
		QTest::newRow("hours") << QList<qint64>{0, 3662000, 36000000}
				       << QStringList{"00:00 Mark 1: at 0", "1:01:02 Mark 2: at 3662000",
						      "10:00:00 Mark 3: at 36000000"}
				       << 0;
		// One mark and the added "Start" make two chapters, one short, although nothing was left
		// out.
		QTest::newRow("too few") << QList<qint64>{20000} << QStringList() << 0;
		// 3, 6 and 9 s all lie within ten seconds of the chapter at 0, so a single chapter remains
		// of four.
		QTest::newRow("too few after leaving out") << QList<qint64>{0, 3000, 6000, 9000} << QStringList() << 3;
	}
	void youtubeChapters()
	{
		QFETCH(QList<qint64>, times);
		QFETCH(QStringList, lines);
		QFETCH(int, leftOut);
		const ExportResult result = exportYoutubeChapters(marksAt(times));
		// Checked ahead of the branch, so that it holds for refused sessions as well as written
		// ones.
		QCOMPARE(int(result.leftOut.size()), leftOut);
		if (lines.isEmpty()) {
			QCOMPARE(result.failure.kind, ExportFailureKind::TooFewChapters);
			QVERIFY(result.text.isEmpty());
			return;
		}
		QVERIFY2(result.ok(), report(result));
		QCOMPARE(result.text, lines.join('\n') + '\n');
		// The expected lines are typed by hand; this check makes sure that they too keep the
		// rules, and not just that the exporter agrees with them.
		QCOMPARE(youtubeRuleBroken(result.text), QString());
	}

	void youtubeMarksEstimatedTimes()
	{
		const ExportResult result = exportYoutubeChapters(marksAt({0, 20000, 40000}, TimeQuality::Estimated));
		QCOMPARE(result.text.split('\n').at(1), QString("00:20 ~Mark 2: at 20000"));
	}

	void csvRows()
	{
		Session session = recording();
		add(session, MarkerType::Clip,
		    point(TimeQuality::Estimated, 1500, "a, \"b\"", "already in progress when START was pressed"),
		    point(TimeQuality::Unknown, 0, "end", "START was pressed again before END"));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 62250, "\U0001F3AE"));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 90000), TimePoint(), true);
		QCOMPARE(
			exportCsv(session).text,
			QString("label,type,start,start seconds,start quality,end,end seconds,end quality,note,reasons\r\n"
				"Clip 1,clip,~00:00:01,1.500,estimated,??:??:??,,unknown,\"a, \"\"b\"\" \u2192 end\","
				"start: already in progress when START was pressed; end: START was pressed again before "
				"END\r\n"
				"Mark 1,mark,00:01:02,62.250,exact,,,,\U0001F3AE,\r\n"
				"Clip 2,clip,00:01:30,90.000,exact,--:--:--,,open,,\r\n"));
	}

	// A note typed with line breaks (the panel's session keeps them, the
	// notes file cannot) survives a real CSV reader: Python's csv module.
	void csvReadByPython()
	{
		Session session = recording();
		// Brings together what a CSV field must be quoted for, namely CR LF, a bare LF, quotes and
		// a comma, plus a character beyond 16 bits.
		const QString note = "line one\r\nline \"two\", with comma \U0001F3AE\nthree";
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 1000, note));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 2000, "a,b"),
		    point(TimeQuality::Estimated, 3000, "c\rd"));
		QTemporaryFile file;
		QVERIFY(file.open());
		file.write(exportCsv(session).text.toUtf8());
		// Closing flushes the buffer so that the other process sees the whole text. The file
		// itself stays until the QTemporaryFile object is destroyed.
		file.close();

		QProcess python;
		// newline='' hands the line ends to the csv module untouched; without it Python would turn
		// CR LF into LF and the note would no longer compare equal. json.dumps escapes what is not
		// ASCII, so the encoding of the output pipe plays no part.
		python.start("python3", {"-c",
					 "import csv, json, sys\n"
					 "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
					 "sys.stdout.write(json.dumps(rows))",
					 file.fileName()});
		// A machine without python3 skips the test instead of failing it.
		if (!python.waitForStarted())
			QSKIP("python3 is not installed");
		QVERIFY(python.waitForFinished());
		QCOMPARE(python.exitCode(), 0);
		const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
		// The header and two markers: the line breaks inside the notes must not have made further
		// rows. Below, column 8 is the note and column 6 the end in seconds.
		QCOMPARE(rows.size(), 3);
		QCOMPARE(rows.at(0).toArray().size(), 10);
		QCOMPARE(rows.at(1).toArray().at(8).toString(), note);
		QCOMPARE(rows.at(2).toArray().at(8).toString(), QString("a,b \u2192 c\rd"));
		QCOMPARE(rows.at(2).toArray().at(6).toString(), QString("3.000"));
	}

	void segmentRows()
	{
		Session session = recording();
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 1500, "a,b"),
		    point(TimeQuality::Estimated, 62250));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 90000, "m"));
		// After the replace, the expected second row reads "90.000,,Mark 1: m": a mark has a start
		// and an empty end. There is no header row, and the comma in the clip's note makes its
		// label quoted.
		QCOMPARE(exportSegments(session).text, QString("1.500,62.250,\"~Clip 1: a,b\"\r\nMark 1: m\r\n")
							       .replace("Mark 1: m", "90.000,,Mark 1: m"));
	}

	// The project is well-formed XML whatever the notes hold, with one
	// entry per clip and markers at the right places of the timeline.
	void mltProject()
	{
		Session session = recording();
		// Characters with a meaning in XML must survive in the path, since the reader below has to
		// give back the same string.
		session.recordingPath = "/srv/a&b/<c>.mkv";
		// The control character \x01 is not allowed in XML 1.0 in any form, so it has to be
		// dropped: the expected text ends right after the blank before it.
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 10000, "x < y & \"z\" \x01"),
		    point(TimeQuality::Exact, 20000));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 15000, "inside"));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 30000), point(TimeQuality::Exact, 35000));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 25000, "between"));
		ExportOptions options;
		options.frameRateNum = 25;
		const ExportResult result = exportMltProject(session, options);
		QVERIFY2(result.ok(), report(result));
		// Mark 2 at 25 s falls between the clips, which end at 20 s and start at 30 s, so the cut
		// timeline has no place for it.
		QCOMPARE(englishExportReport(result),
			 QStringList("Left out 1 marker: the mark is outside every clip (Mark 2)"));

		QXmlStreamReader xml(result.text);
		QStringList entries;
		QStringList markerTexts;
		QString resource;
		// Holds the name from the last property start tag, so the text that comes next is taken as
		// that property's value. Blank text between the elements is passed over, or the
		// indentation would be read as values.
		QString property;
		QString frameRate;
		while (!xml.atEnd()) {
			xml.readNext();
			if (xml.isStartElement() && xml.name() == QLatin1String("profile"))
				frameRate = xml.attributes().value("frame_rate_num").toString() + "/" +
					    xml.attributes().value("frame_rate_den").toString();
			if (xml.isStartElement() && xml.name() == QLatin1String("entry"))
				entries << xml.attributes().value("in").toString() + "-" +
						   xml.attributes().value("out").toString();
			if (xml.isStartElement() && xml.name() == QLatin1String("property"))
				property = xml.attributes().value("name").toString();
			if (xml.isCharacters() && !xml.isWhitespace()) {
				if (property == "resource")
					resource = xml.text().toString();
				if (property == "text" || property == "start" || property == "end")
					markerTexts << xml.text().toString();
			}
		}
		QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
		QCOMPARE(resource, session.recordingPath);
		QCOMPARE(frameRate, QString("25/1"));
		// The out point is the last frame shown, not the one after it: at 25 frames a second one
		// frame is 40 ms, so a clip that ends at 20 s has the out 19.960.
		QCOMPARE(entries, (QStringList{"00:00:10.000-00:00:19.960", "00:00:30.000-00:00:34.960"}));
		// Markers are in timeline time, clips first. Clip 1 takes 10 s, so Clip 2 starts at 10.000
		// and ends one frame before 15 s. The mark at 15 s in the recording is 5 s into Clip 1,
		// hence 5.000 for both its start and end.
		QCOMPARE(markerTexts, (QStringList{"Clip 1: x < y & \"z\" ", "00:00:00.000", "00:00:09.960", "Clip 2",
						   "00:00:10.000", "00:00:14.960", "Mark 1: inside", "00:00:05.000",
						   "00:00:05.000"}));
	}

	// A mark belongs to the first clip, in time order, that holds it; clips
	// may overlap.
	void marksInOverlappingClips_data()
	{
		// "at" is a time in the recording and "position" the place expected on the timeline. A
		// null position means that the mark is left out.
		QTest::addColumn<qint64>("at");
		QTest::addColumn<QString>("position");
		// Clips 10-30 s, 12-14 s and 40-50 s laid out at 0, 20 and 22 s.
		QTest::newRow("inside the first") << 11000LL << "00:00:01.000";
		// The second clip would put this mark at 20 + 1 = 21 s; the first clip in time order wins,
		// with 13 - 10 = 3 s.
		QTest::newRow("inside both") << 13000LL << "00:00:03.000";
		// The second clip starts nearest before 25 s but has already ended. Looking only at the
		// latest start would lose the mark, which is 15 s into the first clip.
		QTest::newRow("after the short one") << 25000LL << "00:00:15.000";
		QTest::newRow("in the last") << 45000LL << "00:00:27.000";
		// The last frame of the third clip starts at 49.960, giving 22 + 9.960 = 31.960. A clip
		// holds its start but not its end, so 50 s below is outside.
		QTest::newRow("on the last frame") << 49960LL << "00:00:31.960";
		QTest::newRow("between") << 35000LL << QString();
		QTest::newRow("on the end frame") << 50000LL << QString();
		QTest::newRow("before all") << 5000LL << QString();
	}
	void marksInOverlappingClips()
	{
		QFETCH(qint64, at);
		QFETCH(QString, position);
		Session session = recording();
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 10000), point(TimeQuality::Exact, 30000));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 12000), point(TimeQuality::Exact, 14000));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 40000), point(TimeQuality::Exact, 50000));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, at, "m"));
		ExportOptions options;
		options.frameRateNum = 25;
		const ExportResult result = exportMltProject(session, options);
		// The mark is the only marker that can be left out here, so an empty list and a known
		// position must go together.
		QCOMPARE(result.leftOut.isEmpty(), !position.isEmpty());
		// The start property is looked for directly after the mark's text, so that a clip's marker
		// with the same time cannot satisfy the check. This ties the test to the order and
		// indentation of the output.
		if (!position.isEmpty())
			QVERIFY2(result.text.contains("Mark 1: m</property>\n        <property name=\"start\">" +
						      position),
				 qPrintable(result.text));
	}

	void cutFormatsNeedARecordingAndAClip_data()
	{
		QTest::addColumn<ExportFormat>("format");
		QTest::newRow("mlt") << ExportFormat::MltProject;
		QTest::newRow("edl") << ExportFormat::Edl;
	}
	void cutFormatsNeedARecordingAndAClip()
	{
		QFETCH(ExportFormat, format);
		// The clip has both times known, so the kind of session is the only ground for refusing
		// it. The marks-only session below turns it round: a recording whose markers have a place,
		// but with nothing to cut.
		Session stream;
		stream.kind = SessionKind::Stream;
		add(stream, MarkerType::Clip, point(TimeQuality::Exact, 1000), point(TimeQuality::Exact, 5000));
		QCOMPARE(exportSession(stream, format).failure.kind, ExportFailureKind::NoVideoToCut);
		const ExportResult marksOnly = exportSession(marksAt({1000, 2000}), format);
		QCOMPARE(marksOnly.failure.kind, ExportFailureKind::NoClipToCut);
		QVERIFY(marksOnly.text.isEmpty());
	}

	// CMX 3600 as DaVinci Resolve and Premiere read it, checked line by
	// line at several frame rates: the timeline holds the clips only, one
	// after the other; the marks inside them are in the markers file, each a
	// one-frame event inside its clip's place on the timeline.
	void edlRules_data()
	{
		// Times go to the nearest frame, and the timecode counts at the rounded rate. At
		// 30000/1001, 10 s is 299.7 frames, so 300 or 10:00, and 40 s is 1198.8, so 1199 or 39:29.
		// At 24000/1001, 40 s is 959.04, so 959 = 39 * 24 + 23. The record side starts at one hour
		// and repeats the length: 1199 - 300 = 899 frames, or 29:29.
		QTest::addColumn<qint64>("num");
		QTest::addColumn<qint64>("den");
		QTest::addColumn<QString>("firstEvent");
		QTest::newRow("30") << 30LL << 1LL
				    << "001  AX       V     C        00:00:10:00 00:00:40:00 01:00:00:00 01:00:30:00";
		QTest::newRow("25") << 25LL << 1LL
				    << "001  AX       V     C        00:00:10:00 00:00:40:00 01:00:00:00 01:00:30:00";
		QTest::newRow("60") << 60LL << 1LL
				    << "001  AX       V     C        00:00:10:00 00:00:40:00 01:00:00:00 01:00:30:00";
		QTest::newRow("29.97")
			<< 30000LL << 1001LL
			<< "001  AX       V     C        00:00:10:00 00:00:39:29 01:00:00:00 01:00:29:29";
		QTest::newRow("23.976")
			<< 24000LL << 1001LL
			<< "001  AX       V     C        00:00:10:00 00:00:39:23 01:00:00:00 01:00:29:23";
	}
	void edlRules()
	{
		QFETCH(qint64, num);
		QFETCH(qint64, den);
		QFETCH(QString, firstEvent);
		Session session = sessionWithUnknowns();
		// Both notes hold a "|", the character that separates the fields of a marker line.
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 500000, "a|b"),
		    point(TimeQuality::Exact, 512345));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 505000, "pipe|in name"));
		const ExportOptions options{num, den};
		const ExportResult result = exportEdl(session, options);
		QVERIFY2(result.ok(), report(result));
		const QList<ExportFile> files = result.files();
		QCOMPARE(files.size(), 2);
		QCOMPARE(files.at(0).nameSuffix, QString());
		QCOMPARE(files.at(1).nameSuffix, QString(" markers"));
		QCOMPARE(result.text.split("\r\n").at(3), firstEvent);

		// Rounds to the nearest whole rate in integers: (30000 + 500) / 1001 = 30 and (24000 +
		// 500) / 1001 = 24.
		const qint64 rate = (num + den / 2) / den;
		const EdlFile timeline = readEdl(files.at(0).text, rate);
		QVERIFY2(timeline.error.isEmpty(), qPrintable(timeline.error));
		QCOMPARE(timeline.title, QString("evening run"));
		// Clip 1, Clip 4 and the clip added above; the three with an unknown or open end point are
		// not cut.
		QCOMPARE(int(timeline.events.size()), 3);
		// 01:00:00:00 in frames. Each clip must start where this stands and then moves it to its
		// own end.
		qint64 recordEnd = 3600 * rate;
		for (const EdlEvent &clip : timeline.events) {
			QCOMPARE(clip.reel, QString("AX      "));
			QCOMPARE(clip.recordIn, recordEnd); // one after the other, no gap
			recordEnd = clip.recordOut;
			// value() gives an empty string when the line is absent, so the check fails with a
			// message where at() would stop the program.
			QCOMPARE(clip.lines.value(0), QString("* FROM CLIP NAME: evening run.mkv"));
			QVERIFY2(clip.lines.value(1).startsWith("* COMMENT: "), qPrintable(clip.lines.value(1)));
		}
		QVERIFY2(!files.at(0).text.contains(" |C:"), "no marker in the timeline");

		const EdlFile marks = readEdl(files.at(1).text, rate);
		QVERIFY2(marks.error.isEmpty(), qPrintable(marks.error));
		QCOMPARE(marks.title, QString("evening run"));
		QStringList names;
		for (const EdlEvent &mark : marks.events) {
			QCOMPARE(mark.reel, QString("001     "));
			// A marker event refers to the timeline itself, so its source and record times are the
			// same.
			QCOMPARE(mark.sourceIn, mark.recordIn);
			QCOMPARE(mark.recordOut - mark.recordIn, 1LL);
			QVERIFY2(std::any_of(timeline.events.begin(), timeline.events.end(),
					     [&](const EdlEvent &clip) {
						     return mark.recordIn >= clip.recordIn &&
							    mark.recordIn < clip.recordOut;
					     }),
				 "a mark inside the clips on the timeline");
			QCOMPARE(mark.lines.size(), 1);
			// One bar each before C, M and D. A bar left in a note would add a field, so "pipe|in
			// name" is expected with a blank in its place.
			QCOMPARE(mark.lines.at(0).count('|'), 3);
			names << mark.lines.at(0);
		}
		QCOMPARE(names, (QStringList{" |C:ResolveColorBlue |M:Mark 1: inside |D:1",
					     " |C:ResolveColorBlue |M:Mark 2: pipe in name |D:1"}));
		// Clip 6 (500 s) starts at 60 s of the timeline; its mark is 5 s in.
		if (den == 1)
			QCOMPARE(marks.events.at(1).recordIn, (3600 + 65) * rate);
	}

	// The markers file as Resolve writes its own: an event line of one
	// frame, then the marker's fields.
	void edlMarkersFile()
	{
		Session session = recording();
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 10000), point(TimeQuality::Exact, 20000));
		add(session, MarkerType::Mark, point(TimeQuality::Estimated, 15000, "inside"));
		ExportOptions options;
		options.frameRateNum = 25;
		const ExportResult result = exportEdl(session, options);
		QVERIFY2(result.ok(), report(result));
		// moreFiles holds only what follows the first file, whose text is result.text; files() in
		// the other tests lists both together.
		QCOMPARE(result.moreFiles.size(), 1);
		QCOMPARE(result.moreFiles.at(0).text,
			 QString("TITLE: evening run\r\nFCM: NON-DROP FRAME\r\n\r\n"
				 "001  001      V     C        01:00:05:00 01:00:05:01 01:00:05:00 01:00:05:01\r\n"
				 " |C:ResolveColorBlue |M:~Mark 1: inside |D:1\r\n\r\n"));
	}

	// Event numbers have three digits: past 999 clips, or 999 marks in the
	// clips of one file, the timeline is split into numbered files, each
	// numbered from 001 and starting at 01:00:00:00, each with its markers.
	void edlSplit_data()
	{
		// The third column counts timelines, each of which makes two files. The last is for marks
		// that no split can make room for.
		QTest::addColumn<int>("clips");
		QTest::addColumn<int>("marksPerClip");
		QTest::addColumn<int>("timelines");
		QTest::addColumn<int>("leftOut");
		QTest::newRow("999 clips") << 999 << 0 << 1 << 0;
		QTest::newRow("1000 clips") << 1000 << 0 << 2 << 0;
		// Three files are the fewest that hold 2500 clips, as two end at 1998. With one mark in
		// each clip, the marks reach their limit together with the clips.
		QTest::newRow("2500 clips with marks") << 2500 << 1 << 3 << 0;
		// A clip stays whole with its marks: six clips bring 900 marks and a seventh would make
		// 1050, so the split comes long before 999 clips.
		QTest::newRow("1500 marks in 10 clips") << 10 << 150 << 2 << 0;
		// A single clip cannot be divided between files, so 1200 - 999 = 201 marks are left out.
		QTest::newRow("1200 marks in one clip") << 1 << 1200 << 1 << 201;
	}
	void edlSplit()
	{
		QFETCH(int, clips);
		QFETCH(int, marksPerClip);
		QFETCH(int, timelines);
		QFETCH(int, leftOut);
		Session session = recording();
		// Long enough for the marks at 500 ms steps: with 150 the clip lasts 76 s and the last
		// mark is at 75 s. The 5 s gap between clips keeps a mark from belonging to two of them.
		const qint64 clipMs = qMax(5000, marksPerClip * 500 + 1000);
		for (int i = 0; i < clips; ++i) {
			const qint64 start = i * (clipMs + 5000);
			add(session, MarkerType::Clip, point(TimeQuality::Exact, start),
			    point(TimeQuality::Exact, start + clipMs));
			for (int m = 0; m < marksPerClip; ++m)
				add(session, MarkerType::Mark, point(TimeQuality::Exact, start + 500 + m * 500));
		}
		// The default options are used, and the reading below counts on 30 frames a second.
		const ExportResult result = exportEdl(session, ExportOptions());
		QVERIFY2(result.ok(), report(result));

		const QList<ExportFile> files = result.files();
		// A timeline has its markers file even when there are no marks, as in the first two rows.
		QCOMPARE(files.size(), 2 * timelines);
		QList<qint64> sourceIns;
		int marks = 0;
		for (int t = 0; t < timelines; ++t) {
			// A single timeline has no number; with more, " 1", " 2" and so on go into both the
			// file names and the title.
			const QString number = timelines > 1 ? QString(" %1").arg(t + 1) : QString();
			QCOMPARE(files.at(2 * t).nameSuffix, number);
			QCOMPARE(files.at(2 * t + 1).nameSuffix, number + " markers");
			const EdlFile timeline = readEdl(files.at(2 * t).text, 30);
			const EdlFile markers = readEdl(files.at(2 * t + 1).text, 30);
			QVERIFY2(timeline.error.isEmpty(), qPrintable(timeline.error));
			QVERIFY2(markers.error.isEmpty(), qPrintable(markers.error));
			QCOMPARE(timeline.title, "evening run" + number);
			QVERIFY(timeline.events.size() <= 999 && markers.events.size() <= 999);
			qint64 recordEnd = 3600 * 30; // every file starts at 01:00:00:00
			for (const EdlEvent &clip : timeline.events) {
				QCOMPARE(clip.recordIn, recordEnd);
				recordEnd = clip.recordOut;
				// Gathered across the files in their order. Compared with the clips as added, this
				// shows that the split has lost, repeated or moved none.
				sourceIns << clip.sourceIn;
			}
			for (const EdlEvent &mark : markers.events) {
				// Marks are placed on the timeline of their own file, so recordEnd must still be
				// the one from the loop above.
				QVERIFY(mark.recordIn >= 3600 * 30 && mark.recordIn < recordEnd);
				++marks;
			}
		}
		QCOMPARE(int(sourceIns.size()), clips);
		for (int i = 0; i < clips; ++i)
			QCOMPARE(sourceIns.at(i), i * (clipMs + 5000) * 30 / 1000);
		// A mark is either written or reported as left out; a mark that just disappeared would
		// break this sum.
		QCOMPARE(marks + leftOut, clips * marksPerClip);
		QCOMPARE(int(leftOutLabels(result, LeftOutReason::PastEventLimit).size()), leftOut);
		QCOMPARE(int(result.leftOut.size()), leftOut);
		if (timelines > 1) {
			QCOMPARE(result.notes.size(), 1);
			QCOMPARE(result.notes.at(0).kind, ExportNoteKind::SplitIntoFiles);
			QCOMPARE(result.notes.at(0).count, timelines);
		} else {
			QVERIFY(result.notes.isEmpty());
		}
	}

	// The report is typed; the English words of the command line (and, for
	// now, the panel) are made from it in one place, today's wording kept.
	void englishReport_data()
	{
		// The number in a failure or note depends on its kind: chapters found, bytes taken, titles
		// changed, chapters cut or timelines made. Kinds whose sentence has no number carry 0.
		QTest::addColumn<ExportFailure>("failure");
		QTest::addColumn<QList<ExportNote>>("notes");
		QTest::addColumn<QStringList>("lines");
		const QList<ExportNote> none;
		QTest::newRow("no markers") << ExportFailure{ExportFailureKind::NoMarkers, 0} << none
					    << QStringList("The session has no markers.");
		QTest::newRow("nothing placeable") << ExportFailure{ExportFailureKind::NothingPlaceable, 0} << none
						   << QStringList("No marker has a known place in the video.");
		QTest::newRow("stream") << ExportFailure{ExportFailureKind::NoVideoToCut, 0} << none
					<< QStringList("A stream that was not recorded has no video to cut.");
		QTest::newRow("no clip") << ExportFailure{ExportFailureKind::NoClipToCut, 0} << none
					 << QStringList("There is no clip with a known start and end to cut.");
		QTest::newRow("too few chapters")
			<< ExportFailure{ExportFailureKind::TooFewChapters, 2} << none
			<< QStringList("YouTube needs at least three chapters, 10 seconds apart, the first at 00:00; "
				       "this session gives 2.");
		QTest::newRow("first chapters too long")
			<< ExportFailure{ExportFailureKind::FirstChaptersTooLong, 6045} << none
			<< QStringList("YouTube takes at most 5,000 bytes of chapters in a description; the first "
				       "three chapters of this session take 6045.");
		QTest::newRow("brackets")
			<< ExportFailure() << QList<ExportNote>{{ExportNoteKind::AngleBracketsRemoved, 1, {"Mark 2"}}}
			<< QStringList(
				   "Left < and > out of 1 title, as YouTube refuses them in a description (Mark 2)");
		// As with left-out markers, five labels are named and the rest counted: 7 - 5 = 2. The
		// noun turns plural with the number.
		QTest::newRow("brackets in many")
			<< ExportFailure()
			<< QList<ExportNote>{{ExportNoteKind::AngleBracketsRemoved,
					      7,
					      {"Mark 1", "Mark 2", "Mark 3", "Mark 4", "Clip 1", "Clip 2", "Clip 3"}}}
			<< QStringList(
				   "Left < and > out of 7 titles, as YouTube refuses them in a description (Mark 1, "
				   "Mark 2, Mark 3, Mark 4, Clip 1, and 2 more)");
		QTest::newRow("description cut")
			<< ExportFailure() << QList<ExportNote>{{ExportNoteKind::DescriptionCut, 57, {}}}
			<< QStringList("The lines end at the 5,000 bytes a YouTube description holds: 57 chapters left "
				       "out");
		QTest::newRow("split")
			<< ExportFailure() << QList<ExportNote>{{ExportNoteKind::SplitIntoFiles, 3, {}}}
			<< QStringList(
				   "An EDL holds at most 999 events: split into 3 timelines, each from 01:00:00:00");
		// The failure comes first whatever notes go with it, and a count of 1 gives "1 chapter".
		QTest::newRow("failure, then notes")
			<< ExportFailure{ExportFailureKind::NoClipToCut, 0}
			<< QList<ExportNote>{{ExportNoteKind::DescriptionCut, 1, {}}}
			<< QStringList{
				   "There is no clip with a known start and end to cut.",
				   "The lines end at the 5,000 bytes a YouTube description holds: 1 chapter left out"};
	}
	void englishReport()
	{
		QFETCH(ExportFailure, failure);
		QFETCH(QList<ExportNote>, notes);
		QFETCH(QStringList, lines);
		// The fields are filled in by hand and no exporter runs, so wordings can be checked
		// without building a session that leads to them.
		ExportResult result;
		result.failure = failure;
		result.notes = notes;
		QCOMPARE(englishExportReport(result), lines);
	}

	void englishLeftOutReasons()
	{
		ExportResult result;
		// One marker for each reason, so the groups in the report come in the order of this list.
		// A reason added here also changes the 11 in the expected line.
		const QList<QPair<LeftOutReason, QString>> reasons = {
			{LeftOutReason::TimeUnknown, "its time is unknown"},
			{LeftOutReason::ClipOpen, "the clip is still open"},
			{LeftOutReason::StartAndEndUnknown, "its start and end are unknown"},
			{LeftOutReason::StartUnknown, "its start is unknown"},
			{LeftOutReason::EndUnknown, "its end is unknown"},
			{LeftOutReason::EndsBeforeStart, "it ends before it starts"},
			{LeftOutReason::ShorterThanAFrame, "the clip is shorter than one frame"},
			{LeftOutReason::OutsideEveryClip, "the mark is outside every clip"},
			{LeftOutReason::TooCloseToChapterBefore, "less than 10 seconds after the chapter before it"},
			{LeftOutReason::PastDescriptionLimit, "past the 5,000 bytes of a YouTube description"},
			{LeftOutReason::PastEventLimit, "past the 999 events of an EDL, in one clip"}};
		QStringList parts;
		for (int i = 0; i < reasons.size(); ++i) {
			result.leaveOut(QString("Mark %1").arg(i + 1), reasons.at(i).first);
			parts << QString("%1 (Mark %2)").arg(reasons.at(i).second).arg(i + 1);
		}
		QCOMPARE(englishExportReport(result), QStringList("Left out 11 markers: " + parts.join("; ")));
	}

	// Nothing placeable, nothing written: every format refuses a session
	// whose markers have no place in the video, and one without markers;
	// the table alone lists markers without a time.
	void nothingPlaceable_data()
	{
		QTest::addColumn<ExportFormat>("format");
		QTest::addColumn<bool>("withMarkers");
		QTest::addColumn<ExportFailureKind>("failure");
		// Goes over the program's own list of formats, so a format added there is tested here
		// without a new row. Only the table is exempt, and only when there are markers.
		for (const ExportFormatInfo &info : exportFormats()) {
			const bool table = info.format == ExportFormat::Csv;
			QTest::addRow("%s, no marker", info.name)
				<< info.format << false << ExportFailureKind::NoMarkers;
			QTest::addRow("%s, no time known", info.name)
				<< info.format << true
				<< (table ? ExportFailureKind::None : ExportFailureKind::NothingPlaceable);
		}
	}
	void nothingPlaceable()
	{
		QFETCH(ExportFormat, format);
		QFETCH(bool, withMarkers);
		QFETCH(ExportFailureKind, failure);
		Session session = recording();
		if (withMarkers) {
			// One marker without a time, one clip without an end and one still open: three
			// different reasons for having no place.
			add(session, MarkerType::Mark, point(TimeQuality::Unknown, 0, "lost"));
			add(session, MarkerType::Clip, point(TimeQuality::Exact, 80000),
			    point(TimeQuality::Unknown, 0));
			add(session, MarkerType::Clip, point(TimeQuality::Exact, 90000), TimePoint(), true);
		}
		const ExportResult result = exportSession(session, format);
		QCOMPARE(result.failure.kind, failure);
		if (failure == ExportFailureKind::None) {
			QCOMPARE(result.text.count("\r\n"), 4); // the header and a row for each marker
			return;
		}
		QVERIFY2(result.text.isEmpty(), qPrintable(result.text));
		// A refused export offers no files, so a caller that goes by files() has nothing to write.
		QVERIFY(result.files().isEmpty());
		// The refusal does not drop the details: the three markers are still listed as left out.
		QCOMPARE(int(result.leftOut.size()), withMarkers ? 3 : 0);
	}

	// YouTube refuses a description that holds "<" or ">": they are left
	// out of the titles, and the report names the chapters.
	void youtubeAngleBrackets_data()
	{
		QTest::addColumn<QString>("startNote");
		QTest::addColumn<QString>("endNote");
		QTest::addColumn<QString>("line");
		QTest::addColumn<bool>("noted");
		// Only the two characters go and the rest of the tag stays, so "<b>bold</b>" becomes
		// "bbold/b". Blanks around a removed sign are kept as well, which gives the double ones in
		// the next row.
		QTest::newRow("tags") << "<b>bold</b>" << QString() << "00:20 Clip 1: bbold/b" << true;
		QTest::newRow("comparison") << "a > b and c < d" << QString() << "00:20 Clip 1: a  b and c  d" << true;
		// Nothing is left of the note, so the title is the bare label, without the colon.
		QTest::newRow("nothing else") << "<>" << QString() << "00:20 Clip 1" << true;
		QTest::newRow("in the end note") << "x"
						 << "<y>"
						 << "00:20 Clip 1: x \u2192 y" << true;
		QTest::newRow("arrows as text")
			<< "\u2190 \u2192 =>" << QString() << "00:20 Clip 1: \u2190 \u2192 =" << true;
		QTest::newRow("none") << "a, b & c" << QString() << "00:20 Clip 1: a, b & c" << false;
	}
	void youtubeAngleBrackets()
	{
		QFETCH(QString, startNote);
		QFETCH(QString, endNote);
		QFETCH(QString, line);
		QFETCH(bool, noted);
		Session session = marksAt({0, 40000});
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 20000, startNote),
		    point(TimeQuality::Exact, 30000, endNote));
		const ExportResult result = exportYoutubeChapters(session);
		QVERIFY2(result.ok(), report(result));
		QCOMPARE(result.text.split('\n').at(1), line);
		QCOMPARE(youtubeRuleBroken(result.text), QString());
		QCOMPARE(result.notes.size(), noted ? 1 : 0);
		if (noted) {
			QCOMPARE(result.notes.at(0).kind, ExportNoteKind::AngleBracketsRemoved);
			QCOMPARE(result.notes.at(0).labels, QStringList("Clip 1"));
		}
	}

	// A description holds 5,000 bytes of UTF-8: the chapters that fit are
	// kept in time order, the rest left out and counted; the first three
	// must fit.
	void youtubeDescriptionLimit_data()
	{
		// Where notes is shorter than times, its last entry serves the remaining marks. For
		// "ascii", nine lines take 9 * 115 = 1035 bytes, and the remaining 3965 hold 34 lines of
		// 116, so 43 are kept. With two bytes a character it is 9 * 95 = 855, then 43 lines of 96,
		// so 52.
		QTest::addColumn<QList<qint64>>("times");
		QTest::addColumn<QStringList>("notes");
		QTest::addColumn<int>("kept");
		QTest::addColumn<ExportFailureKind>("failure");
		// Ten seconds is the least distance allowed, so none is dropped for being too close and
		// the size alone decides.
		auto tenSecondsApart = [](int count) {
			QList<qint64> times;
			for (int i = 0; i < count; ++i)
				times << i * 10000LL;
			return times;
		};
		// Lines "MM:SS Mark N: <note>\n": 115 bytes for N < 10, 116 from 10 on.
		QTest::newRow("ascii") << tenSecondsApart(100) << QStringList(QString(100, 'x')) << 43
				       << ExportFailureKind::None;
		// 95 and 96 bytes, but fewer than 60 characters a line.
		QTest::newRow("two bytes a character") << tenSecondsApart(60) << QStringList(QString(40, QChar(0xe9)))
						       << 52 << ExportFailureKind::None;
		// 15 bytes each besides the notes, and "00:30 Mark 4: last\n".
		QTest::newRow("exactly 5,000 bytes")
			<< tenSecondsApart(4)
			<< QStringList{QString(1646, 'a'), QString(1645, 'b'), QString(1645, 'c'), "last"} << 4
			<< ExportFailureKind::None;
		// The row above takes 3 * 15 + 1646 + 1645 + 1645 = 4981 bytes and 19 for the last line.
		// One more byte makes 5001, so the whole fourth line goes; a line is not shortened to fit.
		QTest::newRow("one byte more")
			<< tenSecondsApart(4)
			<< QStringList{QString(1646, 'a'), QString(1646, 'b'), QString(1645, 'c'), "last"} << 3
			<< ExportFailureKind::None;
		// The sign takes three bytes in UTF-8, so each line is 6015 bytes and even the first does
		// not fit.
		QTest::newRow("first three too long") << tenSecondsApart(5) << QStringList(QString(2000, QChar(0x20ac)))
						      << 0 << ExportFailureKind::FirstChaptersTooLong;
	}
	void youtubeDescriptionLimit()
	{
		QFETCH(QList<qint64>, times);
		QFETCH(QStringList, notes);
		QFETCH(int, kept);
		QFETCH(ExportFailureKind, failure);
		Session session = recording();
		for (int i = 0; i < times.size(); ++i)
			add(session, MarkerType::Mark,
			    point(TimeQuality::Exact, times.at(i), notes.at(qMin(i, notes.size() - 1))));
		const ExportResult result = exportYoutubeChapters(session);
		QCOMPARE(result.failure.kind, failure);
		if (failure != ExportFailureKind::None) {
			// The failure gives the size of the first three lines together: 3 * 6015 = 18045
			// bytes.
			QCOMPARE(result.failure.count, 3 * (6 + 8 + 2000 * 3 + 1)); // "00:00 Mark 1: " ... "\n"
			QVERIFY(result.text.isEmpty());
			return;
		}
		QVERIFY(result.text.toUtf8().size() <= 5000);
		QCOMPARE(youtubeRuleBroken(result.text), QString());
		const QStringList lines = result.text.split('\n', Qt::SkipEmptyParts);
		QCOMPARE(int(lines.size()), kept);
		for (int i = 0; i < kept; ++i)
			QVERIFY2(lines.at(i).contains(QString(" Mark %1: ").arg(i + 1)), qPrintable(lines.at(i)));
		QStringList cut;
		for (int i = kept; i < times.size(); ++i)
			cut << QString("Mark %1").arg(i + 1);
		// Compared in order, so the marks that were cut have to be reported in time order as well.
		QCOMPARE(leftOutLabels(result, LeftOutReason::PastDescriptionLimit), cut);
		QCOMPARE(result.notes.size(), cut.isEmpty() ? 0 : 1);
		if (!cut.isEmpty()) {
			QCOMPARE(result.notes.at(0).kind, ExportNoteKind::DescriptionCut);
			QCOMPARE(result.notes.at(0).count, int(cut.size()));
		}
	}

	// A cell that a spreadsheet would run as a formula is written with a
	// leading "'", and so is one that begins with "'" itself.
	void csvFormulaGuard_data()
	{
		// The first character alone decides on the guard. It is added before the CSV quoting, so
		// in a quoted cell the "'" stands inside the quotes.
		QTest::addColumn<QString>("note");
		QTest::addColumn<QString>("cell");
		QTest::newRow("sum") << "=1+1"
				     << "'=1+1";
		QTest::newRow("link") << "=HYPERLINK(\"http://x\",\"y\")"
				      << "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"";
		QTest::newRow("plus") << "+1"
				      << "'+1";
		QTest::newRow("minus") << "-5 hp"
				       << "'-5 hp";
		QTest::newRow("at") << "@SUM(1)"
				    << "'@SUM(1)";
		QTest::newRow("tab") << "\t=1"
				     << "'\t=1";
		// A carriage return calls for both the guard and the quotes, whereas the tab above needs
		// the guard only.
		QTest::newRow("carriage return") << "\r=1"
						 << "\"'\r=1\"";
		// Guarded as well, so that taking away one "'" always gives back the note; otherwise
		// "'quoted" and a guarded "quoted" would look alike.
		QTest::newRow("apostrophe") << "'quoted"
					    << "''quoted";
		QTest::newRow("inside") << "a=b, -c"
					<< "\"a=b, -c\"";
		// A line feed in front is quoted but gets no guard.
		QTest::newRow("line feed") << "\n=1"
					   << "\"\n=1\"";
		QTest::newRow("empty") << ""
				       << "";
	}
	void csvFormulaGuard()
	{
		QFETCH(QString, note);
		QFETCH(QString, cell);
		Session session = recording();
		// The same text is given as note and as reason, so one row checks the last two columns at
		// once.
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 1000, note, note));
		// Splitting at CR LF is enough here because no note in the rows holds that pair, only a
		// lone CR or LF.
		const QStringList rows = exportCsv(session).text.split("\r\n");
		QCOMPARE(rows.at(1), "Mark 1,mark,00:00:01,1.000,exact,,,," + cell + "," + cell);
	}

	// Python's csv module reads the guarded cells back; removing one
	// leading "'" gives each note as it was.
	void csvGuardReadByPython()
	{
		const QStringList notes = {"=1+1",    "=HYPERLINK(\"http://x\",\"y\")",
					   "+1",      "-1",
					   "@SUM(1)", "\tx",
					   "\rx",     "'x",
					   "''x",     "plain, \"quoted\""};
		Session session = recording();
		// One second apart, so the rows come out in the order of notes and can be compared as a
		// list.
		for (int i = 0; i < notes.size(); ++i)
			add(session, MarkerType::Mark, point(TimeQuality::Exact, 1000 * i, notes.at(i)));
		QTemporaryFile file;
		QVERIFY(file.open());
		file.write(exportCsv(session).text.toUtf8());
		file.close();

		QProcess python;
		// DictReader finds the note by the name in the header row. unguard takes off at most one
		// "'", so "''x", written with three, comes back with two.
		python.start("python3",
			     {"-c",
			      "import csv, json, sys\n"
			      "rows = list(csv.DictReader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
			      "unguard = lambda cell: cell[1:] if cell.startswith(\"'\") else cell\n"
			      "sys.stdout.write(json.dumps([unguard(r['note']) for r in rows]))",
			      file.fileName()});
		if (!python.waitForStarted())
			QSKIP("python3 is not installed");
		QVERIFY(python.waitForFinished());
		QCOMPARE(python.exitCode(), 0);
		QStringList read;
		for (const QJsonValue &note : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
			read << note.toString();
		QCOMPARE(read, notes);
	}

	// The segment list's label begins with the marker's own, so no guard is
	// needed and LosslessCut shows the note as it is.
	void segmentLabelsUnguarded()
	{
		Session session = recording();
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 1000, "=1+1"));
		add(session, MarkerType::Mark, point(TimeQuality::Estimated, 2000, "-x"));
		// The cells begin with "Mark" or "~", neither of which is a character that csvFormulaGuard
		// expects to be guarded.
		QCOMPARE(exportSegments(session).text, QString("1.000,,Mark 1: =1+1\r\n2.000,,~Mark 2: -x\r\n"));
	}

	// Each file of an export is named after the first one's path, its
	// suffix before the extension.
	void fileNames_data()
	{
		// Only a dot within the file name, and not at its very front, begins an extension:
		// "/v.1/cut" and "/v/.cut" have none, and the suffix goes to the end. With two dots the
		// last one counts.
		QTest::addColumn<QString>("path");
		QTest::addColumn<QStringList>("paths");
		QTest::newRow("beside the notes")
			<< "/v/rec time notes edl.edl"
			<< QStringList{"/v/rec time notes edl.edl", "/v/rec time notes edl markers.edl"};
		QTest::newRow("other name") << "cut.edl" << QStringList{"cut.edl", "cut markers.edl"};
		QTest::newRow("no extension") << "/v/cut" << QStringList{"/v/cut", "/v/cut markers"};
		QTest::newRow("dot in a folder") << "/v.1/cut" << QStringList{"/v.1/cut", "/v.1/cut markers"};
		QTest::newRow("hidden") << "/v/.cut" << QStringList{"/v/.cut", "/v/.cut markers"};
		QTest::newRow("two dots") << "/v/cut.v2.edl" << QStringList{"/v/cut.v2.edl", "/v/cut.v2 markers.edl"};
	}
	void fileNames()
	{
		QFETCH(QString, path);
		QFETCH(QStringList, paths);
		Session session = recording();
		// A single clip is enough for two files, the timeline with an empty suffix and the markers
		// file.
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 1000), point(TimeQuality::Exact, 5000));
		QStringList actual;
		for (const ExportTarget &target : exportTargets(path, exportEdl(session, ExportOptions())))
			actual << target.path;
		QCOMPARE(actual, paths);
	}

	// All the files or none: a file that cannot be put in place (here a
	// folder in the way of the second) leaves the first as it was, and no
	// temporary file behind.
	void writesAllOrNothing_data()
	{
		QTest::addColumn<bool>("earlier");
		QTest::newRow("no earlier export") << false;
		QTest::newRow("over an earlier export") << true;
	}
	void writesAllOrNothing()
	{
		QFETCH(bool, earlier);
		QTemporaryDir dir;
		QVERIFY(dir.isValid());
		const QList<ExportTarget> targets = {{dir.filePath("a.edl"), "new a"},
						     {dir.filePath("a markers.edl"), "new b"}};
		QFile first(targets.at(0).path);
		if (earlier) {
			QVERIFY(first.open(QIODevice::WriteOnly));
			first.write("old a");
			first.close();
		}
		// A folder under the target's name cannot be replaced by a file, whoever runs the test;
		// taking away write permission would not stop an administrator.
		QVERIFY(QDir(dir.path()).mkdir("a markers.edl"));
		// Taken with the obstacle in place and with hidden entries included, so that a temporary
		// file left behind would show up in the comparison.
		const QStringList before =
			QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

		QString failed;
		QVERIFY(!writeExportFiles(targets, &failed));
		QCOMPARE(failed, targets.at(1).path);
		QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
		// The second file is the one that fails, so at this point the first must be back to, or
		// still have, its earlier content.
		if (earlier) {
			QVERIFY(first.open(QIODevice::ReadOnly));
			QCOMPARE(first.readAll(), QByteArray("old a"));
			first.close();
		}

		// The same targets again with the way clear: this shows that the folder was the cause and
		// that a failed attempt does not hinder a later one.
		QVERIFY(QDir(dir.path()).rmdir("a markers.edl"));
		QVERIFY(writeExportFiles(targets, &failed));
		for (const ExportTarget &target : targets) {
			QFile file(target.path);
			QVERIFY(file.open(QIODevice::ReadOnly));
			QCOMPARE(file.readAll(), target.bytes);
		}
		QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
	}

	// A new export can be read by the group and others, as any new file
	// under the usual umask; one that replaces an earlier keeps its mode.
	void writtenFilesKeepTheirMode()
	{
		QTemporaryDir dir;
		QVERIFY(dir.isValid());
		const QString fresh = dir.filePath("fresh.csv");
		const QString kept = dir.filePath("kept.csv");
		QFile file(kept);
		QVERIFY(file.open(QIODevice::WriteOnly));
		file.close();
		// Owner only, which differs from what a new file gets under the mask below, so a lost mode
		// would be noticed.
		QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
		QString failed;
		// The mask belongs to the whole process. It is fixed so that the outcome does not depend
		// on the user's setting, and put back before the first check, because a failing QVERIFY
		// returns at once and would leave it changed for later tests.
		const mode_t mask = umask(022);
		const bool written = writeExportFiles({{fresh, "a"}, {kept, "b"}}, &failed);
		umask(mask);
		QVERIFY(written);
		QVERIFY(QFile::permissions(fresh).testFlag(QFile::ReadOther));
		QCOMPARE(QFile::permissions(kept) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
	}
};

// Runs without an application object: the tests need no event loop, as QProcess is driven by its
// blocking wait functions. The moc file is included below because the Q_OBJECT class is defined in
// a .cpp file.
QTEST_APPLESS_MAIN(ExportsTest)
#include "test-exports.moc"
