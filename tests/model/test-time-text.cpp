/*
 * Checks the conversion between millisecond counts and hours:minutes:seconds text, in both
 * directions, plus the text of a time point whose quality may be estimated or unknown. Qt Test
 * runs each slot once per row of the slot with the same name plus "_data", and QFETCH picks the
 * row's columns by name and type. The last test joins formatter and parser, which the tables check
 * separately.
 */
#include "model/time-text.hpp"

#include <QtTest>

using namespace tallyhook;

class TimeTextTest : public QObject {
	Q_OBJECT

private slots:
	void formatsTime_data()
	{
		QTest::addColumn<qint64>("ms");
		QTest::addColumn<QString>("text");
		QTest::newRow("zero") << qint64(0) << "00:00:00";
		QTest::newRow("negative") << qint64(-5000) << "00:00:00";
		QTest::newRow("just under an hour") << qint64(3600000 - 1) << "00:59:59";
		QTest::newRow("one hour") << qint64(3600000) << "01:00:00";
		// 3723999 ms is 1 h + 2 min + 3 s + 999 ms; the 999 ms are dropped, not rounded up to
		// 01:02:04.
		QTest::newRow("mixed") << qint64(3723999) << "01:02:03";
		QTest::newRow("100 hours") << qint64(100) * 3600000 << "100:00:00";
		QTest::newRow("1000 hours") << qint64(1000) * 3600000 << "1000:00:00";
	}
	void formatsTime()
	{
		QFETCH(qint64, ms);
		QFETCH(QString, text);
		QCOMPARE(formatTime(ms), text);
	}

	void pointText_data()
	{
		QTest::addColumn<int>("quality");
		QTest::addColumn<qint64>("ms");
		QTest::addColumn<QString>("text");
		QTest::newRow("exact") << int(TimeQuality::Exact) << qint64(75000) << "00:01:15";
		QTest::newRow("estimated") << int(TimeQuality::Estimated) << qint64(75000) << "~00:01:15";
		QTest::newRow("unknown ignores ms") << int(TimeQuality::Unknown) << qint64(75000) << "??:??:??";
		// The column is an int so that a row can carry a number outside the named qualities
		// through the cast.
		QTest::newRow("out of range quality") << 7 << qint64(0) << "??:??:??";
	}
	void pointText()
	{
		QFETCH(int, quality);
		QFETCH(qint64, ms);
		QFETCH(QString, text);
		TimePoint point;
		point.quality = static_cast<TimeQuality>(quality);
		point.ms = ms;
		QCOMPARE(timePointText(point), text);
	}

	void parsesValidTimes_data()
	{
		QTest::addColumn<QString>("text");
		QTest::addColumn<qint64>("ms");
		QTest::newRow("short parts") << "1:2:3" << qint64(3723000);
		QTest::newRow("padded") << "01:02:03" << qint64(3723000);
		QTest::newRow("spaces and tabs around") << " \t01:02:03\t " << qint64(3723000);
		// The qint64 keeps the product from overflowing: 999 * 3600000 is 3596400000, above the
		// 32-bit int limit.
		QTest::newRow("largest") << "999:59:59" << qint64(999) * 3600000 + 59 * 60000 + 59000;
		QTest::newRow("100 hours") << "100:00:00" << qint64(100) * 3600000;
		QTest::newRow("leading zero hours") << "007:00:00" << qint64(7) * 3600000;
	}
	void parsesValidTimes()
	{
		QFETCH(QString, text);
		QFETCH(qint64, ms);
		// No row expects -42, so a parser that returns true without storing a value fails.
		qint64 value = -42;
		QVERIFY(parseTime(text, &value));
		QCOMPARE(value, ms);
	}

	void rejectsInvalidTimes_data()
	{
		QTest::addColumn<QString>("text");
		QTest::newRow("minutes 60") << "00:60:00";
		QTest::newRow("seconds 60") << "00:00:60";
		QTest::newRow("four digit hours") << "1000:00:00";
		QTest::newRow("two parts") << "1:02";
		QTest::newRow("negative") << "-1:00:00";
		QTest::newRow("fraction") << "00:00:05.5";
		QTest::newRow("empty") << "";
		QTest::newRow("only blanks") << "   ";
		QTest::newRow("trailing text") << "00:00:05 later";
		QTest::newRow("letters") << "ab:cd:ef";
		QTest::newRow("space inside") << "00: 01:00";
		QTest::newRow("three digit minutes") << "00:001:00";
		QTest::newRow("non-ASCII digits") << QString::fromUtf8("\xd9\xa1:00:00");
		QTest::newRow("trailing newline then text") << "00:00:01\nx";
	}
	void rejectsInvalidTimes()
	{
		QFETCH(QString, text);
		qint64 value = 12345;
		QVERIFY(!parseTime(text, &value));
		// A refused text must leave the caller's value untouched.
		QCOMPARE(value, qint64(12345));
	}

	// Formatting and reading back gives the value rounded down to whole
	// seconds, across the whole range that the parser accepts.
	void formatThenParseRoundTrips()
	{
		const qint64 limit = qint64(1000) * 3600000;
		int checked = 0;
		// The step starts at 102947 ms and varies, so the samples fall on changing fractions of a
		// second.
		for (qint64 ms = 0; ms < limit; ms += 7919 * 13 + checked % 1000) {
			qint64 back = -1;
			QVERIFY2(parseTime(formatTime(ms), &back), qPrintable(formatTime(ms)));
			// Integer division drops the fraction: 102948 becomes 102000.
			QCOMPARE(back, ms / 1000 * 1000);
			++checked;
		}
		qint64 back = -1;
		QVERIFY(parseTime(formatTime(limit - 1), &back));
		QCOMPARE(back, limit - 1000);
		// The limit formats as 1000:00:00, whose four-digit hours the parser refuses.
		QVERIFY(!parseTime(formatTime(limit), &back));
	}
};

QTEST_GUILESS_MAIN(TimeTextTest)
#include "test-time-text.moc"
