// Clips written to a really full disk: a small tmpfs mounted in a private
// mount namespace (needs root; skipped otherwise).

#include "clips/clip-files.hpp"
#include "tests/clips/recording-maker.hpp"
#include "tests/support/mount-namespace.hpp"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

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
};

int main(int argc, char **argv)
{
	reexecInPrivateMountNamespace(argc, argv);
	QCoreApplication app(argc, argv);
	ClipFullDiskTest test;
	return QTest::qExec(&test, argc, argv);
}

#include "test-clip-full-disk.moc"
