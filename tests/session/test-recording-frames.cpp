// Where the frame on screen lands in the recording: the video output's count
// against the recording's first frame, its pauses and its files.

#include "session/recording-frames.hpp"

#include <QStringList>
#include <QTest>

using namespace tallyhook;

class RecordingFramesTest : public QObject {
	Q_OBJECT

private slots:
	// Each row states a count and the file frame it must map to. In general that is the count less
	// the recording's first frame, less the paused frames, less the frames in earlier files, and
	// never below zero.
	void frames_data()
	{
		// steps: "start N", "pause N", "resume N" (or "resume N host P": the
		// host left P frames out in all pauses), "split F"; then the count
		// read at the press and the frame of the current file it shows; "stop N"
		// is the host's request to stop.
		QTest::addColumn<QString>("steps");
		// The video count is 32 bits wide and wraps, so rows near 4294967296 need the unsigned
		// type.
		QTest::addColumn<quint32>("count");
		QTest::addColumn<qint64>("inFile");
		QTest::newRow("not started") << "" << 100u << qint64(0);
		QTest::newRow("from the first frame") << "start 100" << 160u << qint64(60);
		QTest::newRow("the first frame itself") << "start 100" << 100u << qint64(0);
		QTest::newRow("read before the first frame") << "start 100" << 90u << qint64(0);
		QTest::newRow("paused: stands at the frame of the pause")
			<< "start 0; pause 147" << 180u << qint64(147);
		QTest::newRow("paused, read at the pause") << "start 0; pause 147" << 147u << qint64(147);
		QTest::newRow("resumed: the paused frames are not in the file")
			<< "start 0; pause 147; resume 221" << 257u << qint64(183);
		// 74 frames were paused (221 - 147), so a count of 222 gives 148, one past the frame the
		// pause stood at.
		QTest::newRow("just resumed: still the last frame before the pause")
			<< "start 0; pause 147; resume 221" << 222u << qint64(148);
		// Counting gives 74 paused frames, the host says 73, and 257 - 73 = 184.
		QTest::newRow("the host's paused count wins")
			<< "start 0; pause 147; resume 221 host 73" << 257u << qint64(184);
		QTest::newRow("two pauses add up")
			<< "start 0; pause 100; resume 130; pause 200; resume 260" << 300u << qint64(210);
		// The host's figure is a total: 95 replaces both counted pauses (30 + 60 = 90) rather than
		// only the second, so 300 - 95 = 205.
		QTest::newRow("the host counts all pauses")
			<< "start 0; pause 100; resume 130; pause 200; resume 260 host 95" << 300u << qint64(205);
		// The pause runs from 100, not from 120: 130 - 100 = 30 frames are left out, and 200 - 30
		// = 170.
		QTest::newRow("a second pause while paused is one pause")
			<< "start 0; pause 100; pause 120; resume 130" << 200u << qint64(170);
		QTest::newRow("resume without a pause") << "start 0; resume 50" << 100u << qint64(100);
		QTest::newRow("split: the new file from its first frame")
			<< "start 40; split 200" << 300u << qint64(60);
		QTest::newRow("split: before the new file's first frame") << "start 0; split 200" << 150u << qint64(0);
		// The split's number counts frames written, without paused ones: 300 - 50 - 100 = 150.
		QTest::newRow("split after a pause counts written frames")
			<< "start 0; pause 100; resume 150; split 100" << 300u << qint64(150);
		QTest::newRow("paused after a split") << "start 0; split 100; pause 250" << 400u << qint64(150);
		QTest::newRow("stopping: stands at the frame of the stop")
			<< "start 0; stop 200" << 260u << qint64(200);
		QTest::newRow("stopping while paused: the pause")
			<< "start 0; pause 150; stop 200" << 260u << qint64(150);
		QTest::newRow("counter wraps after the start") << "start 4294967290" << 10u << qint64(16);
		// The start lies 296 frames before the wrap, so a count of 200 is 496 frames on. The pause
		// spans the wrap and takes 101 frames, which leaves 395.
		QTest::newRow("counter wraps during a pause")
			<< "start 4294967000; pause 4294967295; resume 100" << 200u << qint64(395);
		QTest::newRow("a new start forgets the pause and the split")
			<< "start 0; pause 10; split 5; start 50" << 80u << qint64(30);
	}
	void frames()
	{
		QFETCH(QString, steps);
		QFETCH(quint32, count);
		QFETCH(qint64, inFile);
		RecordingFrames frames;
		// Skipping empty parts lets the "not started" row run no step at all, so inFile() is asked
		// of an untouched object.
		for (const QString &step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
			const QStringList words = step.simplified().split(QLatin1Char(' '));
			const quint32 n = words.value(1).toUInt();
			if (words[0] == QLatin1String("start"))
				frames.start(n);
			else if (words[0] == QLatin1String("pause"))
				frames.pause(n);
			else if (words[0] == QLatin1String("resume"))
				frames.resume(n, words.size() == 4 ? words[3].toLongLong() : -1);
			else if (words[0] == QLatin1String("stop"))
				frames.stop(n);
			else if (words[0] == QLatin1String("split"))
				frames.split(words[1].toLongLong());
			else
				QFAIL(qPrintable(step));
		}
		QCOMPARE(frames.inFile(count), inFile);
	}
};

QTEST_GUILESS_MAIN(RecordingFramesTest)
#include "test-recording-frames.moc"
