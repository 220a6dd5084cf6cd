// "Clip files" in the panel's Export menu: offered only once the recording
// has stopped, the cut runs off the UI thread with a progress row and Cancel,
// and the message line says where the files went and where each clip really
// starts. The recording is a small real one, made by the ffmpeg program.

#include "tests/dock/dock-fixture.hpp"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

using namespace tallyhook;

namespace {

QAction *clipFilesAction(MarkerDock &dock)
{
	// Looked up by object name, so the wording of the menu entry can change without touching the
	// tests.
	return dock.findChild<QAction *>(QStringLiteral("clipFiles"));
}

// Video with a keyframe every 2 s and two audio tracks, 20 s unless told.
bool makeRecording(const QString &path, int seconds = 20)
{
	const QString length = QString::number(seconds);
	QProcess ffmpeg;
	ffmpeg.start(QStringLiteral("ffmpeg"),
		     {"-nostdin", "-v",        "error", "-y",
		      "-f",       "lavfi",     "-i",    "testsrc2=size=160x90:rate=30:duration=" + length,
		      "-f",       "lavfi",     "-i",    "sine=frequency=440:duration=" + length,
		      "-f",       "lavfi",     "-i",    "sine=frequency=660:duration=" + length,
		      "-map",     "0",         "-map",  "1",
		      "-map",     "2",         "-c:v",  "libx264",
		      "-preset",  "ultrafast", "-g",    "60",
		      "-c:a",     "aac",       path});
	return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A recording of game.mkv with a clip from 5.5 to 9 s ("boss") and one still
// open when it stopped; the recording has stopped.
void recordedSession(DockFixture &f)
{
	MarkerSession &s = f.session();
	f.startRecording("game.mkv");
	f.setSeconds(5.5);
	const int boss = startClip(s, 5500, TimeQuality::Exact, "boss");
	f.setSeconds(9);
	closeClip(s, boss, 9000);
	f.setSeconds(12);
	// Never closed, so the stop leaves this clip without a known end, and the cut has one clip to
	// write and one to leave out.
	startClip(s, 12000);
	QVERIFY(makeRecording(f.path("game.mkv")));
	f.setSeconds(20);
	// The fake's flag is cleared before the session hears of the stop, so code that asks for the
	// recording state while handling the event finds it stopped.
	fake::setRecordingActive(false);
	s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
	f.settle();
}

// Hidden files count too, so a leftover with a leading dot would be noticed. A folder that does
// not exist gives an empty list as well.
QStringList filesIn(const QString &folder)
{
	return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The hidden progress row is the sign that the cut is over. qWaitFor keeps the event loop running
// meanwhile, and gives false after 60 s. Call it after the trigger: a row that is not showing yet
// ends the wait at once.
bool waitUntilCut(DockFixture &f)
{
	auto *row = f.dock->findChild<QWidget *>(QStringLiteral("clipFilesRow"));
	return QTest::qWaitFor([row] { return !row->isVisible(); }, 60000);
}

} // namespace

class PanelClipFilesTest : public QObject {
	Q_OBJECT

private slots:
	// A failure here makes QtTest skip the test functions, so a missing program is reported once
	// and not as a row of failed cuts.
	void initTestCase()
	{
		if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
			QFAIL("the ffmpeg program makes the recordings of these tests; scripts/install-deps.sh installs it");
	}

	// While the recording goes on, each clip that has ended is queued on
	// its own (tests/live-clips); after the stop the whole session is cut.
	void offeredOnceThereIsARecording()
	{
		DockFixture f;
		f.dock->show();
		QVERIFY(!clipFilesAction(*f.dock)->isEnabled());
		f.startRecording("game.mkv");
		startClip(f.session(), 1000);
		QVERIFY(clipFilesAction(*f.dock)->isEnabled());
		fake::setRecordingActive(false);
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		f.settle();
		QVERIFY(clipFilesAction(*f.dock)->isEnabled());
	}

	void cutsTheClipsBesideTheNotesFile()
	{
		DockFixture f;
		// The dock has to be shown: isVisible() is false for a child of a hidden window, so the
		// row would seem finished from the start.
		f.dock->show();
		recordedSession(f);
		QVERIFY(clipFilesAction(*f.dock)->isEnabled());
		clipFilesAction(*f.dock)->trigger();
		// The row and the disabled action are checked before the event loop runs again, while the
		// cut is still in progress for the dock.
		auto *row = f.dock->findChild<QWidget *>(QStringLiteral("clipFilesRow"));
		QVERIFY2(row->isVisible(), "the progress row shows while the clips are cut");
		QVERIFY2(!clipFilesAction(*f.dock)->isEnabled(), "one cut at a time");
		QVERIFY(waitUntilCut(f));

		const QString folder = f.path("game clips");
		QCOMPARE(filesIn(folder), QStringList{"game Clip 1 boss.mkv"});
		QVERIFY(clipFilesAction(*f.dock)->isEnabled());
		// Keyframes at 4 s and 6 s: the clip starts 1.5 s early.
		const QString message = f.message();
		QVERIFY2(message.startsWith("Wrote 1 clip file to " + QDir::toNativeSeparators(folder) + ". "),
			 qPrintable(message));
		QVERIFY2(message.contains("Clip 1 starts 1.5 s before its START, at a keyframe"), qPrintable(message));
		QVERIFY2(message.contains("Left out 1 marker: its end is unknown (Clip 2)"), qPrintable(message));
	}

	void cancelLeavesNoFile()
	{
		// A clip of ten minutes: its cut is still running when Cancel is
		// clicked, even on a loaded machine.
		DockFixture f;
		f.dock->show();
		MarkerSession &s = f.session();
		f.startRecording("game.mkv");
		f.setSeconds(1);
		const int clip = startClip(s, 1000);
		f.setSeconds(600);
		closeClip(s, clip, 600000);
		QVERIFY(makeRecording(f.path("game.mkv"), 601));
		fake::setRecordingActive(false);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		f.settle();
		clipFilesAction(*f.dock)->trigger();
		f.dock->findChild<QPushButton *>(QStringLiteral("clipFilesCancel"))->click();
		QVERIFY(waitUntilCut(f));
		QCOMPARE(filesIn(f.path("game clips")), QStringList());
		QVERIFY2(f.message().startsWith("Cancelled while cutting Clip 1"), qPrintable(f.message()));
	}

	void aMissingRecordingIsNamed()
	{
		DockFixture f;
		f.dock->show();
		recordedSession(f);
		QVERIFY(QFile::remove(f.path("game.mkv")));
		clipFilesAction(*f.dock)->trigger();
		QVERIFY(waitUntilCut(f));
		const QString missing = "The recording is not at " + QDir::toNativeSeparators(f.path("game.mkv")) +
					": was it moved or deleted?";
		QVERIFY2(f.message().startsWith(missing), qPrintable(f.message()));
		QCOMPARE(filesIn(f.path("game clips")), QStringList());
	}

	// No video is made here, yet the message speaks of the markers and not of a missing recording:
	// they are checked first. The refusal comes within trigger() itself, so there is nothing to
	// wait for, and the clips folder is not created either.
	void nothingToCutIsRefusedAtOnce()
	{
		DockFixture f;
		f.dock->show();
		f.startRecording("game.mkv");
		startClip(f.session(), 1000);
		fake::setRecordingActive(false);
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		f.settle();
		clipFilesAction(*f.dock)->trigger();
		QVERIFY(!f.dock->findChild<QWidget *>(QStringLiteral("clipFilesRow"))->isVisible());
		QCOMPARE(f.message(),
			 QStringLiteral("Could not cut clip files: No marker has a known place in the video. "
					"Left out 1 marker: its end is unknown (Clip 1)."));
		QVERIFY(!QFileInfo::exists(f.path("game clips")));
	}
};

QTEST_MAIN(PanelClipFilesTest)
#include "test-panel-clip-files.moc"
