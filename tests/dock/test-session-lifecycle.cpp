#include "dock-fixture.hpp"

#include <QLabel>
#include <QTimer>

namespace {

const char *eventName(int event)
{
	switch (event) {
	case OBS_FRONTEND_EVENT_STREAMING_STARTED:
		return "stream started";
	case OBS_FRONTEND_EVENT_STREAMING_STOPPED:
		return "stream stopped";
	case OBS_FRONTEND_EVENT_RECORDING_STARTED:
		return "recording started";
	case OBS_FRONTEND_EVENT_RECORDING_STOPPED:
		return "recording stopped";
	default:
		return "other";
	}
}

} // namespace

class SessionLifecycleTest : public QObject {
	Q_OBJECT

private slots:
	void clock_data()
	{
		QTest::addColumn<int>("frames");
		QTest::addColumn<int>("offset");
		QTest::addColumn<double>("outputFps");
		QTest::addColumn<bool>("outputVideo");
		QTest::addColumn<bool>("globalVideo");
		QTest::addColumn<qint64>("ms");
		QTest::newRow("7 frames at 60 fps truncate") << 7 << 0 << 60.0 << true << true << qint64(116);
		QTest::newRow("offset subtracted") << 700 << 400 << 30.0 << true << true << qint64(10000);
		QTest::newRow("below offset is zero") << 100 << 400 << 30.0 << true << true << qint64(0);
		QTest::newRow("no video: global 30000/1001") << 30 << 0 << 0.0 << false << true << qint64(1001);
		QTest::newRow("zero rate: global") << 60 << 0 << 0.0 << true << true << qint64(2002);
		QTest::newRow("no rate at all") << 60 << 0 << 0.0 << false << false << qint64(0);
	}
	void clock()
	{
		QFETCH(int, frames);
		QFETCH(int, offset);
		QFETCH(double, outputFps);
		QFETCH(bool, outputVideo);
		QFETCH(bool, globalVideo);
		QFETCH(qint64, ms);
		DockFixture f;
		fake::setGlobalVideo(globalVideo, 30000, 1001);
		f.dock->attachRecordingOutput(f.output);
		fake::setOutputFrameRate(f.output, outputFps, outputVideo);
		f.dock->frameOffset = offset;
		fake::setTotalFrames(f.output, frames);
		QCOMPARE(f.dock->sessionTimeMs(), ms);
		QCOMPARE(f.dock->recordingTimeMs(frames), ms);
	}

	void clockWithoutOutputAndStream()
	{
		DockFixture f;
		QCOMPARE(f.dock->sessionTimeMs(), qint64(0));
		QCOMPARE(f.dock->recordingTimeMs(1000), qint64(0));
		f.dock->session.kind = Stream;
		QCOMPARE(f.dock->sessionTimeMs(), qint64(0));
		f.dock->streamClock.start();
		QTest::qWait(20);
		QVERIFY(f.dock->sessionTimeMs() >= 20);
	}

	// Each row: the state before, one frontend event, the state after.
	void routing_data()
	{
		QTest::addColumn<QString>("before"); // none, recording, stream, ended
		QTest::addColumn<int>("event");
		QTest::addColumn<bool>("streaming"); // host says a stream runs
		QTest::addColumn<QString>("after");  // kind of the active session, or "ended"/"none"
		QTest::addColumn<QString>("endLineStart");
		QTest::addColumn<int>("starts"); // sessionStartCount after the event, relative

		QTest::newRow("none + stream started") << "none" << 1 << true << "stream"
						       << "" << 1;
		QTest::newRow("none + recording started") << "none" << 5 << false << "recording"
							  << "" << 1;
		QTest::newRow("stream + recording started")
			<< "stream" << 5 << true << "recording"
			<< "Recording started. Notes continue in the recording's notes file." << 1;
		QTest::newRow("stream + stream stopped") << "stream" << 3 << false << "ended"
							 << "Stream stopped at " << 0;
		QTest::newRow("stream + stream started again") << "stream" << 1 << true << "stream"
							       << "" << 0;
		QTest::newRow("recording + recording stopped") << "recording" << 7 << false << "ended"
							       << "Recording stopped at " << 0;
		QTest::newRow("recording + stopped while streaming") << "recording" << 7 << true << "stream"
								     << "Recording stopped at " << 1;
		QTest::newRow("recording + recording started") << "recording" << 5 << false << "recording"
							       << "" << 1;
		QTest::newRow("recording + stream started") << "recording" << 1 << true << "recording"
							    << "" << 0;
		QTest::newRow("recording + stream stopped") << "recording" << 3 << false << "recording"
							    << "" << 0;
		QTest::newRow("recording + paused") << "recording" << 27 << false << "recording"
						    << "" << 0;
		QTest::newRow("ended + stream started") << "ended" << 1 << true << "stream"
							<< "" << 1;
		QTest::newRow("none + other event") << "none" << 8 << false << "none"
						    << "" << 0;
	}
	void routing()
	{
		QFETCH(QString, before);
		QFETCH(int, event);
		QFETCH(bool, streaming);
		QFETCH(QString, after);
		QFETCH(QString, endLineStart);
		QFETCH(int, starts);

		DockFixture f;
		MarkerDock &d = *f.dock;
		fake::setRecordingOutput(f.output);
		if (before == "recording" || before == "ended") {
			f.startRecording();
			d.addMark(0, "x");
			if (before == "ended")
				d.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		} else if (before == "stream") {
			fake::setStreamingActive(true);
			d.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
			d.addMark(0, "x");
		}
		const qint64 startCount = d.sessionStartCount;
		const QString oldNotes = d.session.notesPath;
		fake::setStreamingActive(streaming);

		d.handleFrontendEvent(event);
		QTest::qWait(1); // distinct session start times

		QCOMPARE(d.sessionStartCount - startCount, qint64(starts));
		if (after == "none") {
			QVERIFY(!d.session.active);
			QVERIFY(d.session.notesPath.isEmpty());
		} else if (after == "ended") {
			QVERIFY(!d.session.active);
			QVERIFY2(d.session.endLine.startsWith(endLineStart), qPrintable(d.session.endLine));
		} else {
			QVERIFY(d.session.active);
			QCOMPARE(d.session.kind, after == "stream" ? Stream : Recording);
		}
		if (!endLineStart.isEmpty())
			QVERIFY2(DockFixture::read(oldNotes).contains("\r\n" + endLineStart.toUtf8()),
				 eventName(event));
	}

	void stopLinesAndOpenClipReasons()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		f.setSeconds(60);
		d.startClip(30000, Exact, "go", QString());
		f.setSeconds(125);
		const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:");
		d.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		QVERIFY2(d.session.endLine.startsWith("Recording stopped at 00:02:05 (" + now),
			 qPrintable(d.session.endLine));
		const Marker &clip = d.session.markers.first();
		QVERIFY(!clip.open);
		QCOMPARE(clip.end.quality, Unknown);
		QCOMPARE(clip.end.reason, QString("recording stopped at 00:02:05 before END was pressed"));
		QCOMPARE(fake::outputRefs(f.output), 1);
		QCOMPARE(fake::fileChangedConnections(f.output), 0);

		// Ending again changes nothing.
		const qint64 changes = d.sessionChangeCount;
		d.endSession("again", "again");
		QCOMPARE(d.sessionChangeCount, changes);
		QVERIFY(d.session.endLine.startsWith("Recording stopped"));
	}

	void streamSessionAfterRecordingCountsFromStreamStart()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		fake::setStreamingActive(true);
		d.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		f.startRecording();
		QCOMPARE(d.session.kind, Recording);
		QTest::qWait(50);
		d.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		QCOMPARE(d.session.kind, Stream);
		QVERIFY(d.session.active);
		QVERIFY(d.sessionTimeMs() >= 50);
		QVERIFY(d.session.notesPath.endsWith(" stream time notes.txt"));
		QCOMPARE(QFileInfo(d.session.notesPath).absolutePath(), f.folder());
	}

	void finishedLoading_data()
	{
		QTest::addColumn<bool>("recording");
		QTest::addColumn<bool>("streaming");
		QTest::addColumn<QString>("kind");
		QTest::newRow("both") << true << true << "recording";
		QTest::newRow("stream only") << false << true << "stream";
		QTest::newRow("nothing") << false << false << "none";
	}
	void finishedLoading()
	{
		QFETCH(bool, recording);
		QFETCH(bool, streaming);
		QFETCH(QString, kind);
		DockFixture f;
		fake::setRecordingOutput(f.output);
		fake::setRecordingActive(recording);
		fake::setStreamingActive(streaming);
		f.dock->handleFrontendEvent(OBS_FRONTEND_EVENT_FINISHED_LOADING);
		QCOMPARE(f.dock->streamClock.isValid(), streaming);
		QCOMPARE(f.dock->session.active, kind != "none");
		if (kind != "none")
			QCOMPARE(f.dock->session.kind, kind == "stream" ? Stream : Recording);
	}

	void recordingPathRules_data()
	{
		QTest::addColumn<QString>("path");
		QTest::addColumn<QString>("url");
		QTest::addColumn<bool>("settings");
		QTest::addColumn<bool>("named"); // notes named after the recording
		QTest::newRow("path") << "/x/rec.mkv"
				      << "" << true << true;
		QTest::newRow("url fallback") << ""
					      << "/x/rec.mkv" << true << true;
		QTest::newRow("network address") << ""
						 << "srt://host:9000" << true << false;
		QTest::newRow("no settings") << "/x/rec.mkv"
					     << "" << false << false;
	}
	void recordingPathRules()
	{
		QFETCH(QString, path);
		QFETCH(QString, url);
		QFETCH(bool, settings);
		QFETCH(bool, named);
		DockFixture f;
		obs_output_t *output = fake::createOutput(path, url, settings);
		fake::setRecordingOutput(output);
		f.dock->handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
		QVERIFY(f.dock->session.active);
		QCOMPARE(f.dock->session.recordingPath, named ? QString("/x/rec.mkv") : QString());
		QCOMPARE(QFileInfo(f.dock->session.notesPath).fileName().startsWith("rec time notes"), named);
		QCOMPARE(fake::outputRefs(output), 2);
		QCOMPARE(fake::liveDataObjects(), 0);
		f.dock->detachRecordingOutput();
		fake::destroyOutput(output);
	}

	void noOutputNoSession()
	{
		DockFixture f;
		fake::setStreamingActive(true);
		f.dock->handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		fake::setRecordingOutput(nullptr);
		f.dock->handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
		QVERIFY(!f.dock->session.active);
		QCOMPARE(f.dock->session.kind, Stream);
		QVERIFY(f.dock->session.endLine.startsWith("Recording started."));
		QVERIFY(fake::logTexts().contains("[tallyhook] Recording started but no recording output was found"));
	}

	void splitWithOpenClip()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording("part1.mkv");
		d.session.sessionNote = "overall";
		d.session.closingNote = "closing";
		f.setSeconds(10);
		d.startClip(d.sessionTimeMs(), Exact, "boss", QString());
		const QString oldNotes = d.session.notesPath;
		f.setSeconds(90);
		const QByteArray next = f.path("part2.mkv").toUtf8();
		fake::emitFileChanged(f.output, &next);
		f.setSeconds(100);                       // the UI thread gets to it later
		QCOMPARE(d.session.notesPath, oldNotes); // queued, not yet run
		QCoreApplication::processEvents();

		const QByteArray old = DockFixture::read(oldNotes);
		QVERIFY2(old.contains("  START   00:00:10   boss\r\n  END     00:01:30   (file split here - "
				      "continues in part2.mkv)\r\n"),
			 old.constData());
		QVERIFY(old.contains(
			"\r\nFile split at 00:01:30. Notes continue in the notes file for part2.mkv.\r\n"));

		QCOMPARE(d.session.recordingPath, f.path("part2.mkv"));
		QCOMPARE(d.session.notesPath, f.path("part2 time notes.txt"));
		QCOMPARE(d.session.sessionNote, QString("overall"));
		QCOMPARE(d.session.closingNote, QString());
		QCOMPARE(d.frameOffset, 90 * 30);
		const QByteArray fresh = DockFixture::read(d.session.notesPath);
		QVERIFY(fresh.contains("Recording note:\r\n  overall\r\n"));
		QVERIFY(fresh.contains("  START   00:00:00   boss  (continued from the previous file)\r\n"
				       "  END     --:--:--   (clip still open)\r\n"));
		QCOMPARE(d.messageLabel->text(), QString("Recording split into a new file: part2.mkv"));

		// The clock restarts at the split.
		f.setSeconds(100);
		QCOMPARE(d.sessionTimeMs(), qint64(10000));
		QCOMPARE(fake::fileChangedConnections(f.output), 1);
	}

	void splitWithoutOpenClipAndIgnoredSplits()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording("a.mkv");
		f.setSeconds(5);
		fake::emitFileChanged(f.output, nullptr); // no next_file
		QCoreApplication::processEvents();
		QVERIFY(d.session.active);
		QVERIFY(d.session.markers.isEmpty());
		QVERIFY(!QFileInfo::exists(d.session.notesPath));

		d.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		const qint64 starts = d.sessionStartCount;
		d.splitRecordingFile(f.path("b.mkv"), 10);
		QCOMPARE(d.sessionStartCount, starts);
	}

	// The old file's end line points to the new notes file, so after a
	// written file the new one is written at the split, with the overall note.
	void splitAfterWrittenFileWritesTheNextFile()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording("a.mkv");
		d.addMark(1000, "x");
		d.session.sessionNote = "marathon";
		d.commit();
		f.setSeconds(20);
		d.splitRecordingFile(f.path("b.mkv"), 20 * 30);
		QCOMPARE(QFileInfo(d.session.notesPath).fileName(), QString("b time notes.txt"));
		QVERIFY(d.notesWritten);
		const QByteArray text = DockFixture::read(d.session.notesPath);
		QVERIFY2(text.contains("\r\nRecording note:\r\n  marathon\r\n"), text.constData());
		QVERIFY2(text.contains("\r\n(no markers yet)\r\n"), text.constData());

		f.setSeconds(30);
		d.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		QVERIFY(DockFixture::read(d.session.notesPath).contains("\r\nRecording stopped at 00:00:10 ("));
	}

	void exitEndsAndReleases()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		d.startClip(0, Exact, "a", QString());
		f.setSeconds(42);
		d.handleFrontendEvent(OBS_FRONTEND_EVENT_EXIT);
		QCOMPARE(d.session.endLine, QString("OBS closed at 00:00:42"));
		QCOMPARE(d.session.markers.first().end.reason,
			 QString("OBS closed at 00:00:42 before END was pressed"));
		QVERIFY(DockFixture::read(d.session.notesPath).endsWith("\r\nOBS closed at 00:00:42\r\n"));
		QVERIFY(!d.recordingOutput);
		QCOMPARE(fake::outputRefs(f.output), 1);
		QVERIFY(!d.tickTimer->isActive());
	}

	void hotkeys()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		d.hotkeyStart();
		d.hotkeyEnd();
		d.hotkeyMark();
		QVERIFY(d.session.markers.isEmpty());
		QCOMPARE(d.messageLabel->text(), QString());

		f.startRecording();
		f.setSeconds(60);
		d.hotkeyStart();
		QCOMPARE(d.messageLabel->text(), QString("Hotkey: clip started at 00:01:00"));
		f.setSeconds(90);
		d.hotkeyMark();
		QCOMPARE(d.messageLabel->text(), QString("Hotkey: mark saved at 00:01:30"));
		QVERIFY(d.session.openClip());
		f.setSeconds(120);
		d.hotkeyStart();
		QCOMPARE(d.messageLabel->text(), QString("Hotkey: clip started at 00:02:00"));
		f.setSeconds(150);
		d.hotkeyEnd();
		QCOMPARE(d.messageLabel->text(), QString("Hotkey: clip ended at 00:02:30"));
		f.setSeconds(300);
		d.hotkeyEnd();

		const QByteArray text = DockFixture::read(d.session.notesPath);
		const QByteArray expected = "--------------------------------------------------\r\n"
					    "\r\nClip 1\r\n"
					    "  START   00:01:00   (no note)\r\n"
					    "  END     ??:??:??   (START was pressed again before END)\r\n"
					    "\r\nMark 1\r\n"
					    "  AT      00:01:30   (no note)\r\n"
					    "\r\nClip 2\r\n"
					    "  START   00:02:00   (no note)\r\n"
					    "  END     00:02:30   (no note)\r\n"
					    "\r\nClip 3\r\n"
					    "  START   ??:??:??   (START was not pressed)\r\n"
					    "  END     00:05:00   (no note)\r\n";
		QVERIFY2(text.endsWith(expected), text.constData());
		QCOMPARE(d.session.markers.last().issues(), (QStringList{"no start", "no note"}));
		QCOMPARE(d.session.nextId, 5);
	}
};

QTEST_MAIN(SessionLifecycleTest)
#include "test-session-lifecycle.moc"
