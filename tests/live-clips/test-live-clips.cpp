// Clip files while the recording or the stream goes on, in the panel: "Cut
// each clip when it ends", a cut that waits until the recording holds END, a
// plain mp4 cut after the stop, the replay buffer while only streaming, the
// list's clip menu and each row's file state. Recordings and replay files
// are small real ones, made by the ffmpeg program.

#include "live-clips/live-clips.hpp"
#include "tests/clips/recording-maker.hpp"
#include "tests/dock/dock-fixture.hpp"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>

using namespace tallyhook;

namespace {

// The length of a media file as ffprobe reads it, -1 when it cannot.
double lengthOf(const QString &path)
{
	QProcess probe;
	probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
	if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
		return -1;
	bool ok = false;
	const double seconds = QString::fromLatin1(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
	return ok ? seconds : -1;
}

int stateOf(DockFixture &f, int markerId)
{
	for (int row = 0; row < f.rowCount(); ++row) {
		if (f.cell(row).data(markerIdRole).toInt() == markerId)
			return f.cell(row).data(clipFileStateRole).toInt();
	}
	return -1;
}

QString tipOf(DockFixture &f, int markerId)
{
	for (int row = 0; row < f.rowCount(); ++row) {
		if (f.cell(row).data(markerIdRole).toInt() == markerId)
			return f.cell(row).data(Qt::ToolTipRole).toString();
	}
	return QString();
}

bool waitForState(DockFixture &f, int markerId, ClipFileState state)
{
	return QTest::qWaitFor([&] { return stateOf(f, markerId) == int(state); }, 30000);
}

void cutAtEnd(DockFixture &f, bool on)
{
	f.find<QCheckBox>("cutClipsWhenTheyEnd")->setChecked(on);
	QCOMPARE(f.session().settings().cutClipsWhenTheyEnd(), on);
}

void startStream(DockFixture &f)
{
	fake::setStreamingActive(true);
	f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
}

void stopRecording(DockFixture &f)
{
	fake::setRecordingActive(false);
	f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
	f.settle();
}

// The list's menu for the marker's row, as a right click opens it.
QMenu *openClipMenu(DockFixture &f, int markerId)
{
	f.dock->show();
	MarkerListView *list = f.list();
	for (int row = 0; row < f.rowCount(); ++row) {
		if (f.cell(row).data(markerIdRole).toInt() != markerId)
			continue;
		const QPoint at = list->visualRect(f.cell(row, 1)).center();
		emit list->customContextMenuRequested(at);
		return f.dock->findChild<QMenu *>(QStringLiteral("clipMenu"));
	}
	return nullptr;
}

} // namespace

class LiveClipsTest : public QObject {
	Q_OBJECT

private slots:
	void initTestCase()
	{
		if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
			QFAIL("the ffmpeg program makes the recordings of these tests; scripts/install-deps.sh installs it");
	}

	// OBS has written 8 s of the recording when the clip from 5 to 9 s ends:
	// the cut waits, showing nothing where the user looks, and is made once
	// the recording holds END. A MARK asks for no file.
	void aClipIsCutOnceTheRecordingHoldsItsEnd()
	{
		DockFixture f;
		f.dock->show();
		cutAtEnd(f, true);
		f.startRecording("game.mkv");
		QCOMPARE(makeRecording(f.path("game.mkv"), 8), QString());
		QCOMPARE(makeRecording(f.path("whole.mkv"), 20), QString());
		MarkerSession &s = f.session();
		f.setSeconds(5);
		const int boss = startClip(s, 5000, TimeQuality::Exact, "boss");
		f.setSeconds(9);
		closeClip(s, boss, 9000);
		const int mark = addMark(s, 9500);
		QCOMPARE(stateOf(f, boss), int(ClipFileState::Cutting));
		QCOMPARE(stateOf(f, mark), 0);
		QVERIFY2(tipOf(f, boss).endsWith("\nClip file: being cut"), qPrintable(tipOf(f, boss)));

		// Two tries at least find END missing; nothing shows meanwhile.
		QTest::qWait(2 * LiveClips::retryMs + 500);
		QCOMPARE(stateOf(f, boss), int(ClipFileState::Cutting));
		QCOMPARE(filesIn(f.path("game clips")), QStringList());

		// The writer catches up.
		QFile::remove(f.path("game.mkv"));
		QVERIFY(QFile::rename(f.path("whole.mkv"), f.path("game.mkv")));
		QVERIFY(waitForState(f, boss, ClipFileState::Written));
		const QString clip = f.path("game clips/game Clip 1 boss.mkv");
		QCOMPARE(filesIn(f.path("game clips")), QStringList{"game Clip 1 boss.mkv"});
		QVERIFY2(!QFileInfo::exists(f.path("game clips/.cutting")), "the folder it was cut in is gone");
		// From the keyframe at 4 s to END at 9 s.
		const double length = lengthOf(clip);
		QVERIFY2(length > 4.8 && length < 5.4, qPrintable(QString::number(length)));
		QCOMPARE(tipOf(f, boss).section('\n', -1), "Clip file: " + QDir::toNativeSeparators(clip));
		QVERIFY2(f.message().startsWith("Wrote the file of Clip 1: " + QDir::toNativeSeparators(clip)),
			 qPrintable(f.message()));
		stopRecording(f);
	}

	// Off: nothing is cut at END; the list's menu cuts the clip, and then
	// opens its file and its folder.
	void theListsMenuCutsAClip()
	{
		DockFixture f;
		f.startRecording("game.mkv");
		MarkerSession &s = f.session();
		const int first = startClip(s, 2000);
		closeClip(s, first, 5000);
		const int open = startClip(s, 8000);
		QCOMPARE(stateOf(f, first), 0);
		// What OBS has written by now, more than when END came.
		QCOMPARE(makeRecording(f.path("game.mkv"), 12), QString());

		QMenu *menu = openClipMenu(f, open);
		QVERIFY(menu);
		QVERIFY2(!menu->findChild<QAction *>("cutClip")->isEnabled(), "an open clip has no END to cut to");
		menu->close();
		QTRY_VERIFY(!f.dock->findChild<QMenu *>(QStringLiteral("clipMenu")));

		menu = openClipMenu(f, first);
		QVERIFY(menu);
		QVERIFY(!menu->findChild<QAction *>("openClip")->isEnabled());
		QVERIFY(!menu->findChild<QAction *>("showClip")->isEnabled());
		menu->findChild<QAction *>("cutClip")->trigger();
		menu->close();
		QVERIFY(waitForState(f, first, ClipFileState::Written));
		QCOMPARE(filesIn(f.path("game clips")), QStringList{"game Clip 1.mkv"});
		QTRY_VERIFY(!f.dock->findChild<QMenu *>(QStringLiteral("clipMenu")));
		menu = openClipMenu(f, first);
		QVERIFY(menu->findChild<QAction *>("openClip")->isEnabled());
		QVERIFY(menu->findChild<QAction *>("showClip")->isEnabled());
		menu->close();

		// No menu for a mark.
		const int mark = addMark(s, 9000);
		QTRY_VERIFY(!f.dock->findChild<QMenu *>(QStringLiteral("clipMenu")));
		QVERIFY(!openClipMenu(f, mark));
		stopRecording(f);
	}

	// Export > Clip files while recording queues every clip that has ended.
	void exportWhileRecordingQueuesEachEndedClip()
	{
		DockFixture f;
		f.startRecording("game.mkv");
		MarkerSession &s = f.session();
		const int first = startClip(s, 1000);
		closeClip(s, first, 3000);
		const int second = startClip(s, 5000);
		closeClip(s, second, 7000);
		const int open = startClip(s, 9000);
		QCOMPARE(makeRecording(f.path("game.mkv"), 12), QString());
		auto *action = f.dock->findChild<QAction *>(QStringLiteral("clipFiles"));
		QVERIFY(action->isEnabled());
		action->trigger();
		QCOMPARE(f.message(),
			 QString("Cutting 2 clip files while recording: each clip's row shows when its file "
				 "is written"));
		QVERIFY(waitForState(f, first, ClipFileState::Written));
		QVERIFY(waitForState(f, second, ClipFileState::Written));
		QCOMPARE(stateOf(f, open), 0);
		QCOMPARE(filesIn(f.path("game clips")), (QStringList{"game Clip 1.mkv", "game Clip 2.mkv"}));
		action->trigger();
		QCOMPARE(f.message(), QString("Every clip that has ended has its file or is being cut"));
		stopRecording(f);
	}

	// A clip open at a split ends there in the first file and goes on in
	// the next: with the setting on, each part gets a file of its own, cut
	// from its own file.
	void aClipAcrossASplitGetsAFilePerPart()
	{
		DockFixture f;
		cutAtEnd(f, true);
		f.startRecording("a.mkv");
		QCOMPARE(makeRecording(f.path("a.mkv"), 10), QString());
		MarkerSession &s = f.session();
		f.setSeconds(6);
		startClip(s, 6000, TimeQuality::Exact, "run");
		splitRecording(s, f.output, f.path("b.mkv"), 10 * 30);
		f.setSeconds(4);
		const int rest = lastMarkerId(s);
		QVERIFY(s.session().findMarker(rest)->open);
		QVERIFY2(QTest::qWaitFor([&] { return filesIn(f.path("a clips")) == QStringList{"a Clip 1 run.mkv"}; },
					 30000),
			 "the first part is cut once the first file is finished");
		QCOMPARE(filesIn(f.path("a clips")), QStringList{"a Clip 1 run.mkv"});
		const double first = lengthOf(f.path("a clips/a Clip 1 run.mkv"));
		QVERIFY2(first > 3.8 && first < 4.2, qPrintable(QString::number(first))); // keyframe 6 s .. 10 s
		// OBS has written 2 s of the next file at END, then goes on.
		QCOMPARE(makeRecording(f.path("b.mkv"), 2), QString());
		closeClip(s, rest, 3000);
		QCOMPARE(makeRecording(f.path("b-whole.mkv"), 10), QString());
		QFile::remove(f.path("b.mkv"));
		QVERIFY(QFile::rename(f.path("b-whole.mkv"), f.path("b.mkv")));
		QVERIFY(waitForState(f, rest, ClipFileState::Written));
		QCOMPARE(filesIn(f.path("b clips")), QStringList{"b Clip 1 run.mkv"});
		const double second = lengthOf(f.path("b clips/b Clip 1 run.mkv"));
		QVERIFY2(second > 2.8 && second < 3.2, qPrintable(QString::number(second)));
		stopRecording(f);
	}

	// A plain mp4 has no index until the recording stops: the panel says so
	// and what to choose instead, and the clip is cut after the stop.
	void aPlainMp4IsCutAfterTheStop()
	{
		DockFixture f;
		f.dock->show();
		fake::setProfileValue("AdvOut", "RecFormat2", "mp4");
		cutAtEnd(f, true);
		f.startRecording("game.mp4");
		QCOMPARE(makeRecording(f.path("game.mp4"), 12), QString());
		MarkerSession &s = f.session();
		const int clip = startClip(s, 2000);
		closeClip(s, clip, 6000);
		QCOMPARE(stateOf(f, clip), int(ClipFileState::Waiting));
		QVERIFY2(f.message().startsWith("Clip 1 cannot be cut while recording: an MP4 or MOV file gets its "
						"index only when the recording stops"),
			 qPrintable(f.message()));
		QVERIFY2(f.message().contains("choose MKV or Hybrid MP4"), qPrintable(f.message()));
		QVERIFY2(tipOf(f, clip).endsWith("Clip file: cut when the recording stops"),
			 qPrintable(tipOf(f, clip)));
		QTest::qWait(300);
		QCOMPARE(filesIn(f.path("game clips")), QStringList());

		stopRecording(f);
		QVERIFY(waitForState(f, clip, ClipFileState::Written));
		QCOMPARE(filesIn(f.path("game clips")), QStringList{"game Clip 1.mp4"});
	}

	void cutWhileRecording_data()
	{
		QTest::addColumn<QString>("path");
		QTest::addColumn<QString>("format");
		QTest::addColumn<bool>("cut");
		QTest::newRow("mkv") << "/v/a.mkv"
				     << "mkv" << true;
		QTest::newRow("flv") << "/v/a.flv"
				     << "flv" << true;
		QTest::newRow("mp4") << "/v/a.mp4"
				     << "mp4" << false;
		QTest::newRow("MOV") << "/v/a.MOV"
				     << "mov" << false;
		QTest::newRow("hybrid mp4") << "/v/a.mp4"
					    << "hybrid_mp4" << true;
		QTest::newRow("fragmented mov") << "/v/a.mov"
						<< "fragmented_mov" << true;
		QTest::newRow("mp4, format unknown") << "/v/a.mp4"
						     << "" << false;
	}
	void cutWhileRecording()
	{
		QFETCH(QString, path);
		QFETCH(QString, format);
		QFETCH(bool, cut);
		fake::reset();
		fake::setProfileValue("Output", "Mode", "Advanced");
		if (!format.isEmpty())
			fake::setProfileValue("AdvOut", "RecFormat2", format);
		QCOMPARE(LiveClips::cutWhileRecording(path), cut);
		// OBS 29 keeps the format under its older key, and Simple mode its own.
		fake::reset();
		fake::setProfileValue("Output", "Mode", "Simple");
		if (!format.isEmpty())
			fake::setProfileValue("SimpleOutput", "RecFormat", format);
		QCOMPARE(LiveClips::cutWhileRecording(path), cut);
	}

	// While only streaming, a clip that ends saves the replay buffer and is
	// cut from the file OBS saved, into the session's clips folder; START
	// older than the buffer holds is said.
	void onlyStreamingTheReplayBufferIsCut()
	{
		DockFixture f;
		f.dock->show();
		cutAtEnd(f, true);
		fake::setReplayBufferActive(true);
		QCOMPARE(makeRecording(f.path("Replay 1.mkv"), 1), QString());
		startStream(f);
		MarkerSession &s = f.session();
		QTest::qWait(2500);
		const int clip = startClip(s, 100, TimeQuality::Exact, "chat");
		closeClip(s, clip, s.clock().nowMs());
		QCOMPARE(fake::replayBufferSaves(), 1);
		QCOMPARE(stateOf(f, clip), int(ClipFileState::Waiting));
		QVERIFY2(tipOf(f, clip).endsWith("Clip file: waiting for OBS to save the replay buffer"),
			 qPrintable(tipOf(f, clip)));

		fake::setLastReplay(f.path("Replay 1.mkv"));
		f.liveClips->handleFrontendEvent(OBS_FRONTEND_EVENT_REPLAY_BUFFER_SAVED);
		QVERIFY(waitForState(f, clip, ClipFileState::Written));
		const QString base = QFileInfo(s.session().notesPath).completeBaseName().chopped(11); // " time notes"
		const QString folder = f.path(base + " clips");
		QCOMPARE(filesIn(folder), QStringList{base + " Clip 1 chat.mkv"});
		QVERIFY2(QFileInfo::exists(f.path("Replay 1.mkv")), "the replay file stays where OBS put it");
		const double length = lengthOf(QDir(folder).filePath(base + " Clip 1 chat.mkv"));
		QVERIFY2(length > 0.8 && length < 1.2, qPrintable(QString::number(length)));
		QVERIFY2(
			QRegularExpression("Clip 1 starts [12] s after its START: the replay buffer holds the last 1 s")
				.match(f.message())
				.hasMatch(),
			qPrintable(f.message()));
	}

	// A clip that ends while a save is on its way may lie past that save:
	// it gets a save of its own.
	void aClipEndingDuringASaveWaitsForTheNext()
	{
		DockFixture f;
		cutAtEnd(f, true);
		fake::setReplayBufferActive(true);
		QCOMPARE(makeRecording(f.path("Replay 1.mkv"), 2), QString());
		startStream(f);
		MarkerSession &s = f.session();
		QTest::qWait(1200);
		const int first = startClip(s, s.clock().nowMs() - 1000);
		closeClip(s, first, s.clock().nowMs());
		QTest::qWait(50);
		const int second = startClip(s, s.clock().nowMs() - 1000);
		closeClip(s, second, s.clock().nowMs());
		QCOMPARE(fake::replayBufferSaves(), 1);
		fake::setLastReplay(f.path("Replay 1.mkv"));
		f.liveClips->handleFrontendEvent(OBS_FRONTEND_EVENT_REPLAY_BUFFER_SAVED);
		QCOMPARE(fake::replayBufferSaves(), 2);
		QCOMPARE(stateOf(f, first), int(ClipFileState::Cutting));
		QCOMPARE(stateOf(f, second), int(ClipFileState::Waiting));
		f.liveClips->handleFrontendEvent(OBS_FRONTEND_EVENT_REPLAY_BUFFER_SAVED);
		QCOMPARE(stateOf(f, second), int(ClipFileState::Cutting));
		// A third waits for a save of its own; the replay buffer is stopped
		// meanwhile, and the save asked for still comes (OBS finishes it).
		const int third = startClip(s, s.clock().nowMs() - 1000);
		closeClip(s, third, s.clock().nowMs());
		QCOMPARE(fake::replayBufferSaves(), 3);
		const int fourth = startClip(s, s.clock().nowMs() - 1000);
		closeClip(s, fourth, s.clock().nowMs());
		fake::setReplayBufferActive(false);
		f.liveClips->handleFrontendEvent(OBS_FRONTEND_EVENT_REPLAY_BUFFER_STOPPED);
		QCOMPARE(stateOf(f, third), int(ClipFileState::Waiting));
		QVERIFY2(f.message().startsWith(
				 "Clip 4 gets no clip file: nothing is recorded and the replay buffer is off"),
			 qPrintable(f.message()));
		QCOMPARE(stateOf(f, fourth), int(ClipFileState::Failed));
		f.liveClips->handleFrontendEvent(OBS_FRONTEND_EVENT_REPLAY_BUFFER_SAVED);
		QCOMPARE(stateOf(f, third), int(ClipFileState::Cutting));
		QCOMPARE(fake::replayBufferSaves(), 3);
		QVERIFY2(waitForState(f, first, ClipFileState::Written), qPrintable(tipOf(f, first)));
		QVERIFY(waitForState(f, second, ClipFileState::Written));
	}

	// Nothing recorded and no replay buffer: the panel says what to turn on;
	// the replay buffer is never started for the user.
	void onlyStreamingWithoutTheReplayBuffer()
	{
		DockFixture f;
		f.dock->show();
		cutAtEnd(f, true);
		startStream(f);
		MarkerSession &s = f.session();
		const int clip = startClip(s, 0);
		closeClip(s, clip, 10);
		QCOMPARE(fake::replayBufferSaves(), 0);
		QCOMPARE(stateOf(f, clip), int(ClipFileState::Failed));
		QVERIFY2(f.message().startsWith(
				 "Clip 1 gets no clip file: nothing is recorded and the replay buffer is "
				 "off. Start a recording, or the replay buffer (Settings > Output > Replay "
				 "Buffer)"),
			 qPrintable(f.message()));
	}
};

QTEST_MAIN(LiveClipsTest)
#include "test-live-clips.moc"
