#include "export/export-formats.hpp"
#include "tests/support/marker-builders.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtTest>

using namespace tallyhook;

Q_DECLARE_METATYPE(ExportFormat)

namespace {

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
	Session session = recording();
	add(session, MarkerType::Clip, point(TimeQuality::Exact, 10000, "first"), point(TimeQuality::Exact, 40000));
	add(session, MarkerType::Mark, point(TimeQuality::Unknown, 0, "lost"));
	add(session, MarkerType::Clip, point(TimeQuality::Unknown, 0), point(TimeQuality::Exact, 70000));
	add(session, MarkerType::Clip, point(TimeQuality::Exact, 80000),
	    point(TimeQuality::Unknown, 0, QString(), "START was pressed again before END"));
	add(session, MarkerType::Mark, point(TimeQuality::Exact, 20000, "inside"));
	add(session, MarkerType::Clip, point(TimeQuality::Exact, 200000), point(TimeQuality::Exact, 230000));
	add(session, MarkerType::Clip, point(TimeQuality::Exact, 300000), TimePoint(), true);
	return session;
}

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
	static const QRegularExpression line("^(?:(\\d+):)?(\\d{2}):(\\d{2}) (.+)$");
	const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
	if (lines.size() < 3)
		return "fewer than three chapters";
	qint64 previous = -1;
	for (const QString &l : lines) {
		const QRegularExpressionMatch m = line.match(l);
		if (!m.hasMatch())
			return "not a chapter line: " + l;
		const qint64 seconds = m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 +
				       m.captured(3).toLongLong();
		if (previous < 0 && (seconds != 0 || !l.startsWith("00:00 ")))
			return "the first chapter is not at 00:00";
		if (previous >= 0 && seconds - previous < 10)
			return "chapters less than ten seconds apart: " + l;
		previous = seconds;
	}
	return QString();
}

} // namespace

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
		const QStringList unknowns = {"Mark 2: its time is unknown", "Clip 3: its end is unknown",
					      "Clip 5: the clip is still open", "Clip 2: its start is unknown"};
		QTest::newRow("ffmpeg") << ExportFormat::FfmpegChapters << unknowns;
		QTest::newRow("youtube") << ExportFormat::YoutubeChapters << unknowns;
		QTest::newRow("csv") << ExportFormat::Csv << QStringList();
		QTest::newRow("segments") << ExportFormat::Segments << unknowns;
		QTest::newRow("mlt") << ExportFormat::MltProject << unknowns;
		QTest::newRow("edl") << ExportFormat::Edl << unknowns;
	}
	void leftOutMarkers()
	{
		QFETCH(ExportFormat, format);
		QFETCH(QStringList, leftOut);
		const ExportResult result = exportSession(sessionWithUnknowns(), format);
		QVERIFY2(result.ok(), qPrintable(result.failure));
		QStringList actual;
		for (const LeftOutMarker &m : result.leftOut)
			actual << m.label + ": " + m.reason;
		actual.sort();
		leftOut.sort();
		QCOMPARE(actual, leftOut);
		QCOMPARE(result.leftOutSummary().isEmpty(), leftOut.isEmpty());
		for (const char *lost : {"lost", "START was pressed again"})
			QCOMPARE(result.text.contains(lost), format == ExportFormat::Csv);
	}

	void leftOutSummary()
	{
		ExportResult result;
		for (int i = 1; i <= 7; ++i)
			result.leaveOut(QString("Mark %1").arg(i), "its time is unknown");
		result.leaveOut("Clip 2", "the clip is still open");
		QCOMPARE(
			result.leftOutSummary(),
			QString("Left out 8 markers: its time is unknown (Mark 1, Mark 2, Mark 3, Mark 4, Mark 5, and 2 "
				"more); the clip is still open (Clip 2)"));
	}

	void ffmpegChapters()
	{
		Session session = recording();
		add(session, MarkerType::Clip, point(TimeQuality::Estimated, 1500, "a=b;c#d\\e"),
		    point(TimeQuality::Exact, 62250, "done"));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 90000));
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
		QTest::addColumn<QList<qint64>>("times");
		QTest::addColumn<QStringList>("lines");
		QTest::addColumn<int>("leftOut");
		QTest::newRow("first at zero")
			<< QList<qint64>{0, 15000, 30000}
			<< QStringList{"00:00 Mark 1: at 0", "00:15 Mark 2: at 15000", "00:30 Mark 3: at 30000"} << 0;
		QTest::newRow("start chapter added")
			<< QList<qint64>{20000, 40000}
			<< QStringList{"00:00 Start", "00:20 Mark 1: at 20000", "00:40 Mark 2: at 40000"} << 0;
		QTest::newRow("too close to the start")
			<< QList<qint64>{5000, 30000, 60000}
			<< QStringList{"00:00 Start", "00:30 Mark 2: at 30000", "01:00 Mark 3: at 60000"} << 1;
		QTest::newRow("nine and a bit seconds apart")
			<< QList<qint64>{20000, 29999, 40000}
			<< QStringList{"00:00 Start", "00:20 Mark 1: at 20000", "00:40 Mark 3: at 40000"} << 1;
		QTest::newRow("ten seconds as YouTube reads them")
			<< QList<qint64>{20999, 30000}
			<< QStringList{"00:00 Start", "00:20 Mark 1: at 20999", "00:30 Mark 2: at 30000"} << 0;
		QTest::newRow("hours") << QList<qint64>{0, 3662000, 36000000}
				       << QStringList{"00:00 Mark 1: at 0", "1:01:02 Mark 2: at 3662000",
						      "10:00:00 Mark 3: at 36000000"}
				       << 0;
		QTest::newRow("too few") << QList<qint64>{20000} << QStringList() << 0;
		QTest::newRow("too few after leaving out") << QList<qint64>{0, 3000, 6000, 9000} << QStringList() << 3;
	}
	void youtubeChapters()
	{
		QFETCH(QList<qint64>, times);
		QFETCH(QStringList, lines);
		QFETCH(int, leftOut);
		const ExportResult result = exportYoutubeChapters(marksAt(times));
		QCOMPARE(int(result.leftOut.size()), leftOut);
		if (lines.isEmpty()) {
			QVERIFY(!result.ok());
			QVERIFY(result.failure.contains("at least three chapters"));
			QVERIFY(result.text.isEmpty());
			return;
		}
		QVERIFY2(result.ok(), qPrintable(result.failure));
		QCOMPARE(result.text, lines.join('\n') + '\n');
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
		const QString note = "line one\r\nline \"two\", with comma \U0001F3AE\nthree";
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 1000, note));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 2000, "a,b"),
		    point(TimeQuality::Estimated, 3000, "c\rd"));
		QTemporaryFile file;
		QVERIFY(file.open());
		file.write(exportCsv(session).text.toUtf8());
		file.close();

		QProcess python;
		python.start("python3", {"-c",
					 "import csv, json, sys\n"
					 "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
					 "sys.stdout.write(json.dumps(rows))",
					 file.fileName()});
		if (!python.waitForStarted())
			QSKIP("python3 is not installed");
		QVERIFY(python.waitForFinished());
		QCOMPARE(python.exitCode(), 0);
		const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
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
		QCOMPARE(exportSegments(session).text, QString("1.500,62.250,\"~Clip 1: a,b\"\r\nMark 1: m\r\n")
							       .replace("Mark 1: m", "90.000,,Mark 1: m"));
	}

	// The project is well-formed XML whatever the notes hold, with one
	// entry per clip and markers at the right places of the timeline.
	void mltProject()
	{
		Session session = recording();
		session.recordingPath = "/srv/a&b/<c>.mkv";
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 10000, "x < y & \"z\" \x01"),
		    point(TimeQuality::Exact, 20000));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 15000, "inside"));
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 30000), point(TimeQuality::Exact, 35000));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 25000, "between"));
		ExportOptions options;
		options.frameRateNum = 25;
		const ExportResult result = exportMltProject(session, options);
		QVERIFY2(result.ok(), qPrintable(result.failure));
		QCOMPARE(result.leftOutSummary(),
			 QString("Left out 1 marker: the mark is outside every clip (Mark 2)"));

		QXmlStreamReader xml(result.text);
		QStringList entries;
		QStringList markerTexts;
		QString resource;
		QString property;
		while (!xml.atEnd()) {
			xml.readNext();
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
		QCOMPARE(entries, (QStringList{"00:00:10.000-00:00:19.960", "00:00:30.000-00:00:34.960"}));
		QCOMPARE(markerTexts, (QStringList{"Clip 1: x < y & \"z\" ", "00:00:00.000", "00:00:09.960", "Clip 2",
						   "00:00:10.000", "00:00:14.960", "Mark 1: inside", "00:00:05.000",
						   "00:00:05.000"}));
	}

	// A mark belongs to the first clip, in time order, that holds it; clips
	// may overlap.
	void marksInOverlappingClips_data()
	{
		QTest::addColumn<qint64>("at");
		QTest::addColumn<QString>("position");
		// Clips 10-30 s, 12-14 s and 40-50 s laid out at 0, 20 and 22 s.
		QTest::newRow("inside the first") << 11000LL << "00:00:01.000";
		QTest::newRow("inside both") << 13000LL << "00:00:03.000";
		QTest::newRow("after the short one") << 25000LL << "00:00:15.000";
		QTest::newRow("in the last") << 45000LL << "00:00:27.000";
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
		QCOMPARE(result.leftOut.isEmpty(), !position.isEmpty());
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
		Session stream;
		stream.kind = SessionKind::Stream;
		add(stream, MarkerType::Clip, point(TimeQuality::Exact, 1000), point(TimeQuality::Exact, 5000));
		QVERIFY(exportSession(stream, format).failure.contains("no video to cut"));
		const ExportResult marksOnly = exportSession(marksAt({1000, 2000}), format);
		QVERIFY(marksOnly.failure.contains("no clip"));
		QVERIFY(marksOnly.text.isEmpty());
	}

	// CMX 3600 as DaVinci Resolve and Premiere read it, checked line by
	// line at several frame rates.
	void edlRules_data()
	{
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
		add(session, MarkerType::Clip, point(TimeQuality::Exact, 500000, "a|b"),
		    point(TimeQuality::Exact, 512345));
		add(session, MarkerType::Mark, point(TimeQuality::Exact, 505000, "pipe|in name"));
		const ExportOptions options{num, den};
		const ExportResult result = exportEdl(session, options);
		QVERIFY2(result.ok(), qPrintable(result.failure));
		const QStringList lines = result.text.split("\r\n");
		QCOMPARE(lines.at(0), QString("TITLE: evening run"));
		QCOMPARE(lines.at(1), QString("FCM: NON-DROP FRAME"));
		QCOMPARE(lines.at(3), firstEvent);

		const qint64 rate = (num + den / 2) / den;
		static const QRegularExpression event(
			"^(\\d{3})  (.{8}) V     C        (\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d) "
			"(\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d) "
			"(\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d)$");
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
		int expectedNumber = 1;
		qint64 recordEnd = 3600 * rate;
		int clips = 0;
		int markers = 0;
		for (int i = 3; i < lines.size(); ++i) {
			const QRegularExpressionMatch m = event.match(lines.at(i));
			if (!m.hasMatch()) {
				QVERIFY2(lines.at(i).isEmpty() || lines.at(i).startsWith("* ") ||
						 lines.at(i).startsWith(" |C:"),
					 qPrintable(lines.at(i)));
				continue;
			}
			QCOMPARE(m.captured(1).toInt(), expectedNumber++);
			const qint64 srcIn = frames(m, 3), srcOut = frames(m, 7), recIn = frames(m, 11),
				     recOut = frames(m, 15);
			QVERIFY2(srcIn >= 0 && srcOut >= 0 && recIn >= 0 && recOut >= 0, qPrintable(lines.at(i)));
			QCOMPARE(srcOut - srcIn, recOut - recIn);
			QVERIFY(srcOut > srcIn);
			if (m.captured(2) == "AX      ") {
				++clips;
				QCOMPARE(recIn, recordEnd); // one after the other, no gap
				recordEnd = recOut;
				QCOMPARE(lines.at(i + 1), QString("* FROM CLIP NAME: evening run.mkv"));
			} else {
				++markers;
				QCOMPARE(m.captured(2), QString("001     "));
				QCOMPARE(srcOut - srcIn, 1LL);
				QVERIFY(recIn >= 3600 * rate && recIn < recordEnd);
				QVERIFY(lines.at(i + 1).startsWith(" |C:ResolveColorBlue |M:"));
				QVERIFY(lines.at(i + 1).endsWith(" |D:1"));
				QCOMPARE(lines.at(i + 1).count('|'), 3);
			}
		}
		QCOMPARE(clips, 3);
		QCOMPARE(markers, 2);
	}
};

QTEST_APPLESS_MAIN(ExportsTest)
#include "test-exports.moc"
