// Clips written to a really full disk: a small tmpfs mounted in a private
// mount namespace (needs root; skipped otherwise).

#include "clips/clip-files.hpp"
#include "clips/cut-one-clip.hpp"
#include "tests/clips/growing-writer.hpp"
#include "tests/clips/recording-maker.hpp"
#include "tests/support/mount-namespace.hpp"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// A recording that is large for its length (lossless 640x360): a clip of it
// takes long enough to write that the disk can fill meanwhile.
QString makeLargeRecording(const QString &path, int seconds)
{
	return tallyhook::runFfmpeg({"-f", "lavfi", "-i",
				     QStringLiteral("testsrc2=size=640x360:rate=30:duration=%1").arg(seconds), "-c:v",
				     "libx264", "-preset", "ultrafast", "-qp", "0", "-g", "60", "-f", "mp4", path});
}

bool mountTmpfs(const QString &where, qint64 bytes)
{
	const QByteArray size = "size=" + QByteArray::number(bytes / 4096 * 4096);
	return mount("tmpfs", where.toUtf8().constData(), "tmpfs", 0, size.constData()) == 0;
}

// Clip 1, from 0 to END, of the growing recording, into the disk's folder "clips".
tallyhook::OneClipRequest clipOneOf(const QString &recording, const QString &disk, qint64 endMs)
{
	tallyhook::OneClipRequest request;
	request.parts = {{recording, 0}};
	request.folder = QDir(disk).filePath("clips");
	request.growing = true;
	request.cut.label = "Clip 1";
	request.cut.startMs = 0;
	request.cut.endMs = endMs;
	request.cut.estimated = false;
	request.cut.fileName = "rec Clip 1.mkv";
	return request;
}

} // namespace

using namespace tallyhook;

class ClipFullDiskTest : public QObject {
	Q_OBJECT

private slots:
	void initTestCase()
	{
		if (!inPrivateMountNamespace())
			QSKIP("needs root to mount a small tmpfs in a private mount namespace");
	}

	// The first clip fits, the second does not: the first stays whole, the
	// second leaves nothing, and the report names it.
	void fullDiskRemovesThePartFile()
	{
		QTemporaryDir dir;
		QVERIFY(dir.isValid());
		const QString recording = dir.filePath("rec.mkv");
		const QString made = makeRecording(recording, 20);
		QVERIFY2(made.isEmpty(), qPrintable(made));
		const QString disk = dir.filePath("disk");
		QVERIFY(QDir().mkpath(disk));
		const qint64 wholeRecording = QFileInfo(recording).size();
		const QByteArray size = "size=" + QByteArray::number(wholeRecording / 4 / 4096 * 4096);
		QVERIFY2(mount("tmpfs", disk.toUtf8().constData(), "tmpfs", 0, size.constData()) == 0, strerror(errno));

		ClipProgress progress;
		const ClipFilesResult result =
			cutClipFiles(planClipFiles(clipSession(recording, {{0, 2}, {4, 18}}), disk), progress);
		QCOMPARE(result.failure.kind, ClipFailureKind::DiskFull);
		QCOMPARE(result.failure.label, QStringLiteral("Clip 2"));
		QCOMPARE(result.written.size(), 1);
		QCOMPARE(filesIn(disk), QStringList{"rec Clip 1.mkv"});
		QVERIFY(runFfmpeg({"-i", result.written.first().path, "-f", "null", "-"}).isEmpty());
		QCOMPARE(englishClipFilesReport(result).first(),
			 QStringLiteral("The disk is full: Clip 2 was not written to %1/rec Clip 2.mkv, and no part "
					"of it is left.")
				 .arg(disk));
		QVERIFY(umount2(disk.toUtf8().constData(), MNT_DETACH) == 0);
	}

	// OBS writes the recording to the disk the clips go to. A clip that
	// would leave less than the margin free is refused, with the sizes,
	// and nothing is written; with room enough it is cut.
	void marginKeepsTheRecordingsRoom()
	{
		QTemporaryDir dir;
		QVERIFY(dir.isValid());
		const QString source = dir.filePath("large.mp4");
		const QString made = makeLargeRecording(source, 8);
		QVERIFY2(made.isEmpty(), qPrintable(made));
		const QString disk = dir.filePath("disk");
		QVERIFY(QDir().mkpath(disk));
		const qint64 sourceBytes = QFileInfo(source).size();
		// Room for the recording and a little more.
		const qint64 diskBytes = sourceBytes * 115 / 100 / 4096 * 4096;
		QVERIFY2(mountTmpfs(disk, diskBytes), strerror(errno));
		const QString recording = QDir(disk).filePath("rec.mkv");
		GrowingWriter writer(source, recording, "matroska");
		QVERIFY(writer.ok());
		QVERIFY(writer.writeUntil(7.0));

		OneClipRequest request = clipOneOf(recording, disk, 6000);
		ClipProgress progress;
		const OneClipResult refused = cutOneClip(request, progress);
		QVERIFY2(refused.state == OneClipState::Failed, qPrintable(QStringLiteral("state %1, up to %2 ms")
										   .arg(int(refused.state))
										   .arg(refused.writtenUpToMs)));
		QCOMPARE(refused.failure.kind, ClipFailureKind::NoRoom);
		QCOMPARE(refused.failure.path, request.folder);
		QVERIFY(refused.failure.neededBytes > sourceBytes / 4);
		QVERIFY(refused.failure.freeBytes - refused.failure.neededBytes < refused.failure.marginBytes);
		QCOMPARE(refused.failure.marginBytes, clipRoomMargin(diskBytes));
		ClipFilesResult words;
		words.failure = refused.failure;
		QVERIFY(englishClipFilesReport(words).first().contains("less than the"));
		QVERIFY(!QFileInfo::exists(request.folder));

		request.cut.endMs = 1000;
		const OneClipResult small = cutOneClip(request, progress);
		QVERIFY2(small.state == OneClipState::Written, qPrintable(QString::number(int(small.failure.kind))));
		QCOMPARE(filesIn(request.folder), QStringList{"rec Clip 1.mkv"});
		QVERIFY(umount2(disk.toUtf8().constData(), MNT_DETACH) == 0);
	}

	// The disk fills while the clip is written and OBS's writer still
	// writes: the clip fails as DiskFull, and nothing of it is left.
	void diskFillsWhileTheWriterWrites()
	{
		QTemporaryDir dir;
		QVERIFY(dir.isValid());
		const QString source = dir.filePath("large.mp4");
		const QString made = makeLargeRecording(source, 12);
		QVERIFY2(made.isEmpty(), qPrintable(made));
		const QString disk = dir.filePath("disk");
		QVERIFY(QDir().mkpath(disk));
		const qint64 sourceBytes = QFileInfo(source).size();
		QVERIFY2(mountTmpfs(disk, sourceBytes * 4), strerror(errno));
		const QString recording = QDir(disk).filePath("rec.mkv");
		GrowingWriter writer(source, recording, "matroska");
		QVERIFY(writer.ok());
		QVERIFY(writer.writeUntil(9.0));

		OneClipRequest request = clipOneOf(recording, disk, 8000);
		// The disk is filled but for the clip and the margin, so that the cut
		// begins; once it has begun (its total is set after the check),
		// another program takes the rest, and the recording's writer goes on
		// writing into the full disk.
		QFile filler(QDir(disk).filePath("filler"));
		QVERIFY(filler.open(QIODevice::WriteOnly));
		const auto freeBytes = [&] {
			struct statvfs room = {};
			statvfs(disk.toUtf8().constData(), &room);
			return qint64(room.f_bavail) * qint64(room.f_frsize);
		};
		const qint64 clipBytes = sourceBytes * 8 / 12;
		const qint64 keep = clipBytes + clipRoomMargin(sourceBytes * 4 / 4096 * 4096) + (1 << 20);
		const QByteArray block(1 << 16, 'x');
		while (freeBytes() - block.size() > keep)
			QVERIFY(filler.write(block) == block.size() && filler.flush());
		ClipProgress progress;
		std::atomic<bool> cutting{true};
		std::thread filling([&] {
			while (cutting.load() && progress.total() == 0)
				std::this_thread::yield();
			while (filler.write(block) == block.size() && filler.flush()) {
			}
			writer.writeUntil(12.0);
		});
		const OneClipResult result = cutOneClip(request, progress);
		cutting.store(false);
		filling.join();
		QCOMPARE(result.state, OneClipState::Failed);
		QCOMPARE(result.failure.kind, ClipFailureKind::DiskFull);
		QCOMPARE(result.failure.path, QDir(request.folder).filePath("rec Clip 1.mkv"));
		QVERIFY(filesIn(request.folder).isEmpty());
		QVERIFY(QFileInfo(recording).size() > 0);
		QVERIFY(umount2(disk.toUtf8().constData(), MNT_DETACH) == 0);
	}
};

int main(int argc, char **argv)
{
	reexecInPrivateMountNamespace(argc, argv);
	QCoreApplication app(argc, argv);
	ClipFullDiskTest test;
	return QTest::qExec(&test, argc, argv);
}

#include "test-clip-full-disk.moc"
