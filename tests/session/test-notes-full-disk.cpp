// Writing the notes file on a really full disk: a small tmpfs mounted in a
// private mount namespace (needs root; skipped otherwise).

#include "tests/session/session-fixture.hpp"
#include "tests/support/mount-namespace.hpp"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

using namespace tallyhook;

namespace {

// Fills the file system with 4 KiB files until nothing more fits.
int fillDisk(const QString &folder)
{
	const QByteArray page(4096, 'f');
	int count = 0;
	for (;; ++count) {
		QFile file(QDir(folder).filePath(QString("filler-%1").arg(count)));
		if (!file.open(QIODevice::WriteOnly))
			break;
		const bool whole = file.write(page) == page.size() && file.flush();
		file.close();
		if (!whole || file.error() != QFileDevice::NoError) {
			file.remove();
			break;
		}
	}
	return count;
}

} // namespace

class NotesFullDiskTest : public QObject {
	Q_OBJECT

private slots:
	void initTestCase()
	{
		if (!inPrivateMountNamespace())
			QSKIP("needs root to mount a small tmpfs in a private mount namespace");
	}

	void fullDiskKeepsThePreviousNotes()
	{
		SessionFixture f;
		const QString disk = f.path("disk");
		QVERIFY(QDir().mkpath(disk));
		QVERIFY2(mount("tmpfs", disk.toUtf8().constData(), "tmpfs", 0, "size=512k") == 0, strerror(errno));

		MarkerSession &s = f.session();
		f.startRecording("disk/game.mkv");
		const QString notes = s.session().notesPath;
		QCOMPARE(QFileInfo(notes).absolutePath(), disk);
		for (int i = 0; i < 40; ++i)
			addMark(s, i * 1000, QString(1000, QChar('a' + i % 26)));
		QVERIFY(s.notesWritten());
		QCOMPARE(f.read(notes), s.session().documentText().toUtf8());

		const int fillers = fillDisk(disk);
		QVERIFY(fillers > 10);
		// One free page: too little for a second copy of the file, enough
		// for the direct write, which reuses the file's own space.
		QVERIFY(QFile::remove(QDir(disk).filePath(QString("filler-%1").arg(fillers - 1))));
		addMark(s, 50000, "fits directly");
		QCOMPARE(f.read(notes), s.session().documentText().toUtf8());
		QCOMPARE(f.lastMessage(), QString());

		// Now nothing fits: the direct write must not leave a truncated file.
		fillDisk(disk);
		const QByteArray before = f.read(notes);
		fake::logLines().clear();
		addMark(s, 60000, QString(200000, 'z'));
		QCOMPARE(f.read(notes), before);
		QVERIFY(s.notesWritten());
		QCOMPARE(fake::logTexts(), QStringList{"[tallyhook] Could not write notes file: " + notes +
						       " (No space left on device)"});
		QCOMPARE(f.lastMessage(), QString("NotesNotSaved"));

		// Once there is room again, the next change writes everything, and
		// the restored file does not count as a hand edit.
		for (const QString &name : QDir(disk).entryList({"filler-*"}, QDir::Files))
			QFile::remove(QDir(disk).filePath(name));
		f.messages.clear();
		addMark(s, 70000, "room again");
		QCOMPARE(f.read(notes), s.session().documentText().toUtf8());
		QCOMPARE(QDir(disk).entryList({"*hand edit*"}, QDir::Files), QStringList());
		QVERIFY(umount2(disk.toUtf8().constData(), MNT_DETACH) == 0);
	}
};

int main(int argc, char **argv)
{
	reexecInPrivateMountNamespace(argc, argv);
	QCoreApplication app(argc, argv);
	NotesFullDiskTest test;
	return QTest::qExec(&test, argc, argv);
}

#include "test-notes-full-disk.moc"
