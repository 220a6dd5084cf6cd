// The picture cache and the worker that fills it: pictures kept on disk in
// the cache's folder (never beside the recording), the latest few in
// memory, asked for without waiting; a failure told with its reason; a
// full cache disk (a real small tmpfs) gives no pictures and one log line.

#include "pictures/picture-loader.hpp"
#include "tests/clips/recording-maker.hpp"
#include "tests/pictures/frame-number.hpp"
#include "tests/support/mount-namespace.hpp"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

using namespace tallyhook;

namespace {

Picture fakePicture(int width, int height, char fill)
{
	// A JPEG's start and its frame header are all that the cache reads.
	QByteArray jpeg("\xff\xd8\xff\xc0\x00\x11\x08", 7);
	jpeg += char(height >> 8);
	jpeg += char(height & 0xff);
	jpeg += char(width >> 8);
	jpeg += char(width & 0xff);
	jpeg += QByteArray(200, fill);
	return {jpeg, width, height, 0};
}

// Asks until the answer is no longer pending.
PictureAnswer answerOf(PictureLoader &loader, const QString &recording, qint64 ms)
{
	PictureAnswer answer = loader.picture(recording, ms);
	for (int i = 0; i < 100 && answer.state == PictureState::Pending; ++i) {
		loader.waitIdle(30000);
		QCoreApplication::processEvents();
		answer = loader.picture(recording, ms);
	}
	return answer;
}

} // namespace

class PictureCacheTest : public QObject {
	Q_OBJECT

	QTemporaryDir dir;

private slots:
	// Kept by recording and time, found again by a cache made anew (the
	// next OBS), the memory holding only the latest few.
	void keptOnDiskFoundAgain()
	{
		const QString folder = dir.filePath("cache-a");
		{
			PictureCache cache(folder, 3);
			for (int i = 0; i < 10; ++i) {
				QVERIFY(cache.store("/videos/a.mkv", i * 1000, fakePicture(160, 90, char('a' + i))));
				QVERIFY(cache.store("/videos/b.mkv", i * 1000, fakePicture(160, 120, char('A' + i))));
			}
			QCOMPARE(cache.inMemory(), 3);
			QVERIFY(cache.filePath("/videos/a.mkv", 0).startsWith(folder + "/"));
			QVERIFY(cache.filePath("/videos/a.mkv", 0) != cache.filePath("/videos/b.mkv", 0));
		}
		PictureCache again(folder, 3);
		Picture found;
		QVERIFY(!again.findInMemory("/videos/a.mkv", 4000, &found));
		QVERIFY(again.find("/videos/a.mkv", 4000, &found));
		QCOMPARE(found.jpeg, fakePicture(160, 90, 'e').jpeg);
		QCOMPARE(QSize(found.width, found.height), QSize(160, 90));
		QVERIFY(again.find("/videos/b.mkv", 4000, &found));
		QCOMPARE(found.jpeg, fakePicture(160, 120, 'E').jpeg);
		QVERIFY(again.findInMemory("/videos/a.mkv", 4000, &found));
		QVERIFY(!again.find("/videos/a.mkv", 4001, &found));
		QVERIFY(!again.find("/videos/c.mkv", 4000, &found));
	}

	// The worker makes the picture of the frame at the time; the recording's
	// folder gets nothing; a second ask is answered from memory at once.
	void workerMakesThePicture()
	{
		const QString videos = dir.filePath("videos");
		QVERIFY(QDir().mkpath(videos));
		const QString recording = videos + "/rec.mkv";
		const QString made = makeRecording(recording, 4);
		QVERIFY2(made.isEmpty(), qPrintable(made));
		PictureLoader loader(dir.filePath("cache-b"));
		QSignalSpy ready(&loader, &PictureLoader::pictureReady);
		QCOMPARE(loader.picture(recording, 2517).state, PictureState::Pending);
		QVERIFY(ready.wait(30000));
		QCOMPARE(ready.first().at(0).toString(), recording);
		QCOMPARE(ready.first().at(1).toLongLong(), 2517);
		const PictureAnswer answer = loader.picture(recording, 2517);
		QCOMPARE(answer.state, PictureState::Ready);
		QCOMPARE(shownFrameNumber(answer.picture.jpeg), 75);
		QVERIFY(QFileInfo::exists(loader.cache().filePath(recording, 2517)));
		QCOMPARE(filesIn(videos), QStringList{"rec.mkv"});
	}

	// No picture, and why: the reason is kept for the next asks.
	void failuresSayWhy()
	{
		const QString notVideo = dir.filePath("notes.mkv");
		QFile text(notVideo);
		QVERIFY(text.open(QIODevice::WriteOnly));
		text.write(QByteArray("just words\n").repeated(50));
		text.close();
		PictureLoader loader(dir.filePath("cache-c"));
		const PictureAnswer missing = answerOf(loader, dir.filePath("gone.mkv"), 1000);
		QCOMPARE(missing.state, PictureState::Failed);
		QCOMPARE(missing.failure.kind, PictureFailureKind::RecordingMissing);
		QVERIFY(missing.picture.isNull());
		const PictureAnswer corrupt = answerOf(loader, notVideo, 1000);
		QCOMPARE(corrupt.state, PictureState::Failed);
		QCOMPARE(corrupt.failure.kind, PictureFailureKind::NotAVideo);
		QCOMPARE(loader.picture(notVideo, 1000).state, PictureState::Failed);
	}

	// The cache on a full disk: no pictures, one log line, however many are asked.
	void fullCacheDisk()
	{
		if (!inPrivateMountNamespace())
			QSKIP("needs root to mount a small tmpfs in a private mount namespace");
		const QString recording = dir.filePath("full.mkv");
		QVERIFY(makeRecording(recording, 6).isEmpty());
		const QString disk = dir.filePath("disk");
		QVERIFY(QDir().mkpath(disk));
		QVERIFY2(mount("tmpfs", disk.toUtf8().constData(), "tmpfs", 0, "size=8k") == 0, strerror(errno));
		// What is left fills up with one file.
		{
			QFile filler(disk + "/filler");
			QVERIFY(filler.open(QIODevice::WriteOnly));
			while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
			}
		}
		PictureLoader loader(disk + "/pictures");
		QStringList logged;
		loader.setLog([&logged](const QString &line) { logged.append(line); });
		for (const qint64 ms : {500, 1500, 2500, 3500}) {
			const PictureAnswer answer = answerOf(loader, recording, ms);
			QCOMPARE(int(answer.state), int(PictureState::Failed));
			QCOMPARE(int(answer.failure.kind), int(PictureFailureKind::CacheNotWritable));
		}
		QCOMPARE(logged.size(), 1);
		QVERIFY(logged.first().contains(disk + "/pictures"));
		// Room again: pictures again.
		QVERIFY(QFile::remove(disk + "/filler"));
		const PictureAnswer answer = answerOf(loader, recording, 4500);
		QCOMPARE(answer.state, PictureState::Ready);
		QCOMPARE(shownFrameNumber(answer.picture.jpeg), 135);
		QVERIFY(umount2(disk.toUtf8().constData(), MNT_DETACH) == 0);
	}
};

int main(int argc, char **argv)
{
	reexecInPrivateMountNamespace(argc, argv);
	QCoreApplication app(argc, argv);
	PictureCacheTest test;
	return QTest::qExec(&test, argc, argv);
}

#include "test-picture-cache.moc"
