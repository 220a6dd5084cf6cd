// Cutting clips out of small recordings made by the ffmpeg program: where a
// clip starts, bad recordings, a crashed OBS's mkv, cancelling from another
// thread and names that are taken. The consumers' checks of every container
// are in check_clip_files.py.

#include "clips/clip-files.hpp"
#include "tests/clips/recording-maker.hpp"

#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace tallyhook;

Q_DECLARE_METATYPE(ClipFailureKind)

namespace {

QByteArray report(const ClipFilesResult &result)
{
	return englishClipFilesReport(result).join('\n').toUtf8();
}

ClipFilesResult cut(const Session &session, const QString &folder = QString())
{
	ClipProgress progress;
	return cutClipFiles(planClipFiles(session, folder), progress);
}

// What ffmpeg says when it decodes the whole file: nothing when all is well.
QString decodeErrors(const QString &path)
{
	return runFfmpeg({"-i", path, "-f", "null", "-"});
}

} // namespace

class ClipCutTest : public QObject {
	Q_OBJECT

	QTemporaryDir dir;
	QString recording; // 20 s mkv: keyframes at 0, 2, 4, ... s

private slots:
	void initTestCase()
	{
		QVERIFY(dir.isValid());
		recording = dir.filePath("rec.mkv");
		const QString made = makeRecording(recording, 20);
		QVERIFY2(made.isEmpty(), qPrintable(made));
	}

	void startsAtTheLastKeyframeAtOrBeforeStart()
	{
		const QString folder = dir.filePath("starts");
		ClipProgress progress;
		const ClipFilesResult result = cutClipFiles(
			planClipFiles(clipSession(recording, {{5, 7}, {6, 8}, {0, 1}, {19, 25}}), folder), progress);
		QVERIFY2(result.ok(), report(result));
		QCOMPARE(result.written.size(), 4);
		const QList<qint64> starts{0, 4000, 6000, 18000};
		for (int i = 0; i < 4; ++i) {
			QCOMPARE(result.written[i].cutStartMs, starts[i]);
			QVERIFY2(decodeErrors(result.written[i].path).isEmpty(), qPrintable(result.written[i].path));
		}
		QVERIFY(!result.written[0].endCutShort);
		// The recording ends before END: the clip ends with it, and says so.
		QVERIFY(result.written[3].endCutShort);
		QVERIFY(qAbs(result.written[3].endMs - 20000) <= 34);
		QVERIFY(!result.recordingCutShort);
		QVERIFY(progress.total() > 0);
		QCOMPARE(progress.done(), progress.total());
		QCOMPARE(filesIn(folder),
			 (QStringList{"rec Clip 1.mkv", "rec Clip 2.mkv", "rec Clip 3.mkv", "rec Clip 4.mkv"}));
		QCOMPARE(report(result),
			 QByteArray("Clip 1 starts at its START, at a keyframe\n"
				    "Clip 2 starts 1.0 s before its START, at a keyframe\n"
				    "Clip 3 starts at its START, at a keyframe\n"
				    "Clip 4 starts 1.0 s before its START, at a keyframe\n"
				    "Clip 4 ends at 00:00:20, where the recording ends, before its END"));
	}

	void clipPastTheEndGetsNoFile()
	{
		const QString folder = dir.filePath("past");
		const ClipFilesResult result = cut(clipSession(recording, {{30, 40}}), folder);
		QVERIFY2(result.ok(), report(result));
		QVERIFY(result.written.isEmpty());
		QCOMPARE(result.afterTheEnd, QStringList{"Clip 1"});
		QVERIFY(!QFileInfo::exists(folder));
	}

	void badRecordings_data()
	{
		QTest::addColumn<QString>("name");
		QTest::addColumn<QStringList>("make");    // ffmpeg's arguments before the path; empty: none
		QTest::addColumn<QByteArray>("contents"); // written when `make` is empty
		QTest::addColumn<qint64>("keepBytes");    // the file cut to this size; 0: whole
		QTest::addColumn<ClipFailureKind>("failure");
		QTest::addColumn<QString>("container");

		QTest::newRow("missing") << "missing.mkv" << QStringList() << QByteArray() << qint64(0)
					 << ClipFailureKind::RecordingMissing << "";
		QTest::newRow("text file") << "text.mkv" << QStringList() << QByteArray("not a video\n") << qint64(0)
					   << ClipFailureKind::NotAVideo << "";
		QTest::newRow("audio only")
			<< "audio.mkv" << QStringList{"-f", "lavfi", "-i", "sine=duration=3", "-c:a", "aac"}
			<< QByteArray() << qint64(0) << ClipFailureKind::NotAVideo << "mkv";
		QTest::newRow("HLS playlist, not written back")
			<< "playlist.m3u8" << frameSource(4) + frameCodecs() + QStringList{"-f", "hls"} << QByteArray()
			<< qint64(0) << ClipFailureKind::ContainerNotWritable << "hls";
		// Its index (moov) comes last: what is left of a crashed recording.
		QTest::newRow("mp4 without its index")
			<< "nomoov.mp4" << frameSource(6) + QStringList{"-map", "0", "-map", "1"} + frameCodecs()
			<< QByteArray() << qint64(30000) << ClipFailureKind::IndexMissing << "mp4";
		QTest::newRow("mov without its index")
			<< "nomoov.mov" << frameSource(6) + QStringList{"-map", "0", "-map", "1"} + frameCodecs()
			<< QByteArray() << qint64(30000) << ClipFailureKind::IndexMissing << "mov";
	}

	void badRecordings()
	{
		QFETCH(QString, name);
		QFETCH(QStringList, make);
		QFETCH(QByteArray, contents);
		QFETCH(qint64, keepBytes);
		QFETCH(ClipFailureKind, failure);
		QFETCH(QString, container);
		const QString path = dir.filePath(name);
		if (!make.isEmpty()) {
			const QString made = runFfmpeg(make + QStringList{path});
			QVERIFY2(made.isEmpty(), qPrintable(made));
		} else if (!contents.isEmpty()) {
			QFile file(path);
			QVERIFY(file.open(QIODevice::WriteOnly));
			file.write(contents);
		}
		if (keepBytes > 0) {
			QVERIFY(QFileInfo(path).size() > keepBytes);
			QVERIFY(QFile::resize(path, keepBytes));
		}
		const QString folder = dir.filePath("bad " + name);
		const ClipFilesResult result = cut(clipSession(path, {{1, 2}}), folder);
		QCOMPARE(result.failure.kind, failure);
		QCOMPARE(result.failure.container, container);
		QCOMPARE(result.failure.path, path);
		QVERIFY(result.written.isEmpty());
		QVERIFY2(!QFileInfo::exists(folder), "nothing is left behind");
		const QString line = englishClipFilesReport(result).first();
		QVERIFY2(line.contains(container.isEmpty() ? path : container), qPrintable(line));
	}

	// OBS stopped without closing its mkv: no duration, no index (cues),
	// the last cluster cut short. Cut as far as it can be read.
	void crashedMkv()
	{
		const QString path = dir.filePath("crashed.mkv");
		const QString made = runFfmpeg(frameSource(20) + QStringList{"-map", "0", "-map", "1", "-map", "2"} +
						       frameCodecs() + QStringList{"-f", "matroska", "pipe:1"},
					       path);
		QVERIFY2(made.isEmpty(), qPrintable(made));
		// Somewhere inside a cluster around the recording's middle.
		QVERIFY(QFile::resize(path, QFileInfo(path).size() * 55 / 100 + 7));
		const QString folder = dir.filePath("crashed clips");
		const ClipFilesResult result = cut(clipSession(path, {{3, 5}, {7, 19}}), folder);
		QVERIFY2(result.ok(), report(result));
		QVERIFY(result.recordingCutShort);
		QCOMPARE(result.written.size(), 2);
		QVERIFY(!result.written[0].endCutShort);
		QVERIFY(result.written[1].endCutShort);
		QVERIFY2(result.written[1].endMs > 8000 && result.written[1].endMs < 19000,
			 qPrintable(QString::number(result.written[1].endMs)));
		for (const ClipWritten &clip : result.written)
			QVERIFY2(decodeErrors(clip.path).isEmpty(), qPrintable(decodeErrors(clip.path)));
		QVERIFY(report(result).contains("it was read as far as it could be read"));
		QVERIFY(report(result).contains("Clip 2 ends at 00:00:"));
	}

	// Cancel from another thread once the copy has begun: no file and no
	// part of one is left, and the clip being cut is named.
	void cancelFromAnotherThread()
	{
		const QString path = dir.filePath("long.mkv");
		const QString made = makeRecording(path, 60);
		QVERIFY2(made.isEmpty(), qPrintable(made));
		const QString folder = dir.filePath("cancelled");
		const ClipPlan plan = planClipFiles(clipSession(path, {{1, 59}, {2, 3}}), folder);
		ClipProgress progress;
		std::atomic<bool> stop{false};
		std::thread watcher([&] {
			while (!stop.load() && progress.done() == 0)
				std::this_thread::yield();
			progress.cancel();
		});
		const ClipFilesResult result = cutClipFiles(plan, progress);
		stop.store(true);
		watcher.join();
		QVERIFY(progress.done() > 0);
		QVERIFY2(progress.done() < progress.total(), "cancelled before the end");
		QCOMPARE(result.failure.kind, ClipFailureKind::Cancelled);
		QCOMPARE(result.failure.label, QStringLiteral("Clip 1"));
		QVERIFY(result.written.isEmpty());
		QVERIFY2(!QFileInfo::exists(folder), qPrintable(filesIn(folder).join(", ")));
	}

	void takenNamesAreNeverReplaced()
	{
		const QString folder = dir.filePath("taken");
		QVERIFY(QDir().mkpath(folder));
		QFile taken(QDir(folder).filePath("rec Clip 1.mkv"));
		QVERIFY(taken.open(QIODevice::WriteOnly));
		taken.write("keep me");
		taken.close();
		const Session session = clipSession(recording, {{2, 4}});
		for (const char *expected : {"rec Clip 1 (2).mkv", "rec Clip 1 (3).mkv"}) {
			const ClipFilesResult result = cut(session, folder);
			QVERIFY2(result.ok(), report(result));
			QCOMPARE(QFileInfo(result.written.first().path).fileName(), QString(expected));
		}
		QVERIFY(taken.open(QIODevice::ReadOnly));
		QCOMPARE(taken.readAll(), QByteArray("keep me"));
		QCOMPARE(filesIn(folder), (QStringList{"rec Clip 1 (2).mkv", "rec Clip 1 (3).mkv", "rec Clip 1.mkv"}));
	}
};

QTEST_GUILESS_MAIN(ClipCutTest)
#include "test-clip-cut.moc"
