// The panel's "Export" button: enabled only with markers, writes beside the
// notes file, names the file, and leaves everything as it was when it
// cannot write (a read-only bind mount in a private mount namespace; the
// case is skipped without root).

#include "tests/dock/dock-fixture.hpp"
#include "tests/support/mount-namespace.hpp"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

using namespace tallyhook;

namespace {

QAction *exportAction(MarkerDock &dock, const QString &title)
{
	for (QAction *action : dock.findChild<QPushButton *>(QStringLiteral("export"))->menu()->actions()) {
		if (action->text() == title)
			return action;
	}
	return nullptr;
}

} // namespace

class ExportButtonTest : public QObject {
	Q_OBJECT

private slots:
	void offWithoutMarkers()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		QVERIFY(!f.find<QPushButton>("export")->isEnabled());
		QStringList titles;
		for (QAction *action : f.find<QPushButton>("export")->menu()->actions())
			titles << action->text();
		QCOMPARE(titles, (QStringList{"FFmpeg chapters", "YouTube chapters", "CSV table",
					      "Segment list (LosslessCut)", "Shotcut / MLT project",
					      "EDL (DaVinci Resolve, Premiere)", "", "Clip files", "Review page"}));

		f.startRecording("game.mkv");
		QVERIFY(!f.find<QPushButton>("export")->isEnabled());
		addMark(s, 5000, "first");
		QVERIFY(f.find<QPushButton>("export")->isEnabled());
		d.deleteSelected(); // nothing selected: nothing changes
		QVERIFY(f.find<QPushButton>("export")->isEnabled());

		// A new session starts empty again.
		f.startRecording("next.mkv");
		QVERIFY(!f.find<QPushButton>("export")->isEnabled());
	}

	void writesBesideTheNotesFile()
	{
		DockFixture f;
		fake::setGlobalVideo(true, 60, 1);
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording("game.mkv");
		f.setSeconds(10);
		startClip(s, 10000, TimeQuality::Exact, "a, \"quoted\" note", QString());
		f.setSeconds(20.5);
		closeClip(s, s.session().openClip()->id, 20500, TimeQuality::Exact, QString(), QString());
		addMark(s, 15250, "inside");
		const int unknown = addMark(s, 0, QString());
		Marker unplaced = *s.session().findMarker(unknown);
		unplaced.start.quality = TimeQuality::Unknown;
		reshape(s, unknown, unplaced);

		exportAction(d, "CSV table")->trigger();
		const QString csv = f.path("game time notes table.csv");
		QCOMPARE(f.read(csv), exportCsv(s.session()).text.toUtf8());
		QCOMPARE(f.find<QLabel>("message")->text(), "Exported to " + QDir::toNativeSeparators(csv));

		exportAction(d, "EDL (DaVinci Resolve, Premiere)")->trigger();
		const QString edl = f.path("game time notes edl.edl");
		const QByteArray edlText = f.read(edl);
		// Timecodes at OBS's 60 fps: the clip ends at 20.5 s, frame 30 of second 20.
		QVERIFY2(edlText.contains("00:00:10:00 00:00:20:30 01:00:00:00 01:00:10:30"), edlText.constData());
		QCOMPARE(f.find<QLabel>("message")->text(),
			 "Exported to " + QDir::toNativeSeparators(edl) +
				 ". Left out 1 marker: its time is unknown (Mark 2).");

		// YouTube needs three chapters: refused, nothing written.
		exportAction(d, "YouTube chapters")->trigger();
		QVERIFY(!QFile::exists(f.path("game time notes youtube chapters.txt")));
		QVERIFY2(f.find<QLabel>("message")->text().startsWith(
				 "Could not export YouTube chapters: YouTube needs at least "
				 "three chapters"),
			 qPrintable(f.find<QLabel>("message")->text()));
	}

	void failedWriteChangesNothing()
	{
		if (!inPrivateMountNamespace())
			QSKIP("needs root to bind-mount a read-only folder in a private mount namespace");
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		const QString folder = f.path("locked");
		QVERIFY(QDir().mkpath(folder));
		f.startRecording("locked/game.mkv");
		addMark(s, 5000, "first");
		QVERIFY(s.notesWritten());
		exportAction(d, "FFmpeg chapters")->trigger();
		const QString chapters = QDir(folder).filePath("game time notes ffmpeg chapters.txt");
		const QByteArray before = f.read(chapters);
		QVERIFY(before.contains("title=Mark 1: first"));

		const QByteArray path = folder.toUtf8();
		QVERIFY2(bindReadOnly(path.constData()), strerror(errno));
		Marker changed = s.session().markers.first();
		changed.start.note = "changed";
		reshape(s, changed.id, changed);
		exportAction(d, "FFmpeg chapters")->trigger();
		QCOMPARE(f.find<QLabel>("message")->text(), "Could not write the export " +
								    QDir::toNativeSeparators(chapters) +
								    ". Check the save location.");
		QCOMPARE(f.read(chapters), before);
		QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
			 (QStringList{"game time notes ffmpeg chapters.txt", "game time notes.txt"}));
		QVERIFY(umount2(path.constData(), MNT_DETACH) == 0);
	}
};

int main(int argc, char **argv)
{
	reexecInPrivateMountNamespace(argc, argv);
	QApplication app(argc, argv);
	ExportButtonTest test;
	return QTest::qExec(&test, argc, argv);
}

#include "test-export-button.moc"
