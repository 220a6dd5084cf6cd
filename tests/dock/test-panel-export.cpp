// The exports as the panel's Export button writes them: every file of an
// export (the EDL's timeline and markers file), a refusal with nothing
// written when no marker can be placed, the exports' notes in the message,
// and nothing changed when one of the files cannot be written.

#include "tests/dock/dock-fixture.hpp"
#include "export/export-formats.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>

using namespace tallyhook;

Q_DECLARE_METATYPE(ExportFormat)

namespace {

void exportAs(MarkerDock &dock, ExportFormat format)
{
	const QString title = QString::fromUtf8(exportFormatInfo(format).title);
	for (QAction *action : dock.findChild<QPushButton *>(QStringLiteral("export"))->menu()->actions()) {
		if (action->text() == title)
			action->trigger();
	}
}

QStringList filesIn(const QString &folder)
{
	return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A clip from 10 to 20 s with a mark inside it at 15 s.
void clipWithMark(DockFixture &f)
{
	MarkerSession &s = f.session();
	f.startRecording("game.mkv");
	f.setSeconds(10);
	startClip(s, 10000, TimeQuality::Exact, "boss", QString());
	f.setSeconds(20);
	closeClip(s, s.session().openClip()->id, 20000, TimeQuality::Exact, QString(), QString());
	addMark(s, 15000, "inside");
}

} // namespace

class PanelExportTest : public QObject {
	Q_OBJECT

private slots:
	void edlWritesTimelineAndMarkers()
	{
		DockFixture f;
		fake::setGlobalVideo(true, 25, 1);
		clipWithMark(f);
		exportAs(*f.dock, ExportFormat::Edl);

		const QString edl = f.path("game time notes edl.edl");
		const QString markers = f.path("game time notes edl markers.edl");
		const ExportResult expected = exportEdl(f.session().session(), ExportOptions{25, 1});
		QCOMPARE(expected.moreFiles.size(), 1);
		QCOMPARE(f.read(edl), expected.text.toUtf8());
		QCOMPARE(f.read(markers), expected.moreFiles.at(0).text.toUtf8());
		QVERIFY2(!f.read(edl).contains("|M:"), f.read(edl).constData());
		QVERIFY2(f.read(markers).contains("01:00:05:00 01:00:05:01 01:00:05:00 01:00:05:01\r\n"
						  " |C:ResolveColorBlue |M:Mark 1: inside |D:1\r\n"),
			 f.read(markers).constData());
		QCOMPARE(f.message(), "Exported to " + QDir::toNativeSeparators(edl));
	}

	void nothingPlaceableIsRefused_data()
	{
		QTest::addColumn<ExportFormat>("format");
		for (const ExportFormatInfo &info : exportFormats())
			QTest::newRow(info.name) << info.format;
	}
	void nothingPlaceableIsRefused()
	{
		QFETCH(ExportFormat, format);
		DockFixture f;
		MarkerSession &s = f.session();
		f.startRecording("game.mkv");
		Marker lost = *s.session().findMarker(addMark(s, 5000, "lost"));
		lost.start.quality = TimeQuality::Unknown;
		reshape(s, lost.id, lost);
		const QStringList before = filesIn(f.path(QString()));
		exportAs(*f.dock, format);

		const QString title = QString::fromUtf8(exportFormatInfo(format).title);
		if (format == ExportFormat::Csv) {
			// The table lists the markers without a time as well.
			QVERIFY(QFile::exists(f.path("game time notes table.csv")));
			return;
		}
		QCOMPARE(filesIn(f.path(QString())), before);
		QCOMPARE(f.message(),
			 "Could not export " + title +
				 ": No marker has a known place in the video. Left out 1 marker: its time is "
				 "unknown (Mark 1).");
	}

	void youtubeNotesInTheMessage()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		f.startRecording("game.mkv");
		addMark(s, 0, "intro");
		addMark(s, 20000, "<b>boss</b>");
		addMark(s, 40000, "end");
		exportAs(*f.dock, ExportFormat::YoutubeChapters);
		const QString path = f.path("game time notes youtube chapters.txt");
		QCOMPARE(f.read(path), QByteArray("00:00 Mark 1: intro\n00:20 Mark 2: bboss/b\n00:40 Mark 3: end\n"));
		QCOMPARE(f.message(), "Exported to " + QDir::toNativeSeparators(path) +
					      ". Left < and > out of 1 title, as YouTube refuses them in a description "
					      "(Mark 2).");
	}

	// The markers file cannot be replaced (a folder is in its way): the
	// earlier timeline stays as it was, and no file is left behind.
	void failedWriteKeepsTheEarlierExport()
	{
		DockFixture f;
		clipWithMark(f);
		exportAs(*f.dock, ExportFormat::Edl);
		const QString edl = f.path("game time notes edl.edl");
		const QString markers = f.path("game time notes edl markers.edl");
		const QByteArray before = f.read(edl);
		QVERIFY(QFile::remove(markers));
		QVERIFY(QDir().mkdir(markers));
		const QStringList files = filesIn(f.path(QString()));

		Marker changed = f.session().session().markers.first();
		changed.start.note = "changed";
		reshape(f.session(), changed.id, changed);
		exportAs(*f.dock, ExportFormat::Edl);
		QCOMPARE(f.message(), "Could not write the export " + QDir::toNativeSeparators(markers) +
					      ". Check the save location.");
		QCOMPARE(f.read(edl), before);
		QCOMPARE(filesIn(f.path(QString())), files);
	}
};

int main(int argc, char **argv)
{
	QApplication app(argc, argv);
	PanelExportTest test;
	return QTest::qExec(&test, argc, argv);
}

#include "test-panel-export.moc"
