/*
 * Drives a MarkerSession through a faked OBS host and checks what comes out: the clock, the
 * markers, the notes files and the signals. A test sets the fake's counters and states first and
 * then sends a frontend event or an output signal, because the session reads the host while it
 * handles them. Recordings begun with startSeen() are timed by the video output's count, those
 * begun with the fixture's startRecording() alone by the encoded frames. File changes are queued,
 * so a test that emits one itself must run the event loop before it looks at the result.
 */
#include "tests/session/session-fixture.hpp"
#include "tests/support/marker-builders.hpp"

#include <QSignalSpy>

using namespace tallyhook;

namespace {

// Names the event in the failure message of routing(), whose rows carry events as bare numbers.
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

// OBS starts a recording: "starting", the output's "activate" once its
// encoders take frames (at this video count; not seen by the session when
// `seen` is false), then "started".
void startSeen(SessionFixture &f, bool seen, quint32 videoAtStart)
{
	// The output has to be in place before "starting" is sent, so that the session can find it and
	// hear its "activate".
	fake::setRecordingOutput(f.output);
	if (seen)
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTING);
	// Set before "activate" is emitted: the count at that signal is the recording's first frame,
	// and the clock rows subtract it.
	fake::setVideoFrames(videoAtStart);
	fake::emitOutputSignal(f.output, "activate");
	f.startRecording();
}

class SessionLifecycleTest : public QObject {
	Q_OBJECT

private slots:
	// Rows for a recording timed by encoded frames: frames less the file's offset, divided by the
	// rate, in whole milliseconds rounded down. The output's own rate comes first, then the global
	// one, and without either the time is zero.
	void clock_data()
	{
		QTest::addColumn<int>("frames");
		QTest::addColumn<int>("offset");
		QTest::addColumn<double>("outputFps");
		QTest::addColumn<bool>("outputVideo");
		QTest::addColumn<bool>("globalVideo");
		QTest::addColumn<qint64>("ms");
		// 7 * 1000 / 60 is 116.67, which must come out as 116 and not 117.
		QTest::newRow("7 frames at 60 fps truncate") << 7 << 0 << 60.0 << true << true << qint64(116);
		QTest::newRow("offset subtracted") << 700 << 400 << 30.0 << true << true << qint64(10000);
		QTest::newRow("below offset is zero") << 100 << 400 << 30.0 << true << true << qint64(0);
		// The global rate is 30000/1001, so 30 frames last exactly 1001 ms.
		QTest::newRow("no video: global 30000/1001") << 30 << 0 << 0.0 << false << true << qint64(1001);
		// An output that has video but reports a rate of 0 must not be divided by; 60 frames at
		// the global rate give 2002 ms.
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
		SessionFixture f;
		MarkerSession &s = f.session();
		fake::setGlobalVideo(globalVideo, 30000, 1001);
		f.startRecording("a.mkv");
		// A split is what moves the start of the file.
		splitRecording(f.session(), f.output, f.path("b.mkv"), offset);
		// The rate is changed only after the split, so the offset is kept as a frame count and
		// turned into time when the clock is read.
		fake::setOutputFrameRate(f.output, outputFps, outputVideo);
		fake::setTotalFrames(f.output, frames);
		QCOMPARE(s.clock().nowMs(), ms);
		// recordingTimeMs() takes a frame of the whole recording and subtracts the file's offset
		// itself, so passing the raw total must agree with nowMs().
		QCOMPARE(s.clock().recordingTimeMs(frames), ms);
	}

	// A recording whose start the session saw is timed at the frame on
	// screen (the video output's count); one it did not see, or that joins
	// the stream's running encoder (its file starts at a later keyframe), by
	// the encoded frames.
	void clockOnScreen_data()
	{
		QTest::addColumn<bool>("seen");
		QTest::addColumn<bool>("sharedEncoder");
		QTest::addColumn<double>("fps");
		QTest::addColumn<quint32>("videoAtStart");
		QTest::addColumn<quint32>("videoAtPress");
		QTest::addColumn<int>("encoded");
		QTest::addColumn<qint64>("ms");
		// The two sources are kept apart: 60 frames on screen are 2000 ms, while the 40 encoded
		// ones would give 1333.
		QTest::newRow("on screen at 30 fps") << true << false << 30.0 << 100u << 160u << 40 << qint64(2000);
		QTest::newRow("on screen at 60 fps truncates")
			<< true << false << 60.0 << 100u << 107u << 0 << qint64(116);
		QTest::newRow("on screen at 30000/1001")
			<< true << false << 30000.0 / 1001.0 << 0u << 30u << 10 << qint64(1001);
		// 16 frames up to the wrap and 14 after it make 30, one second at 30 fps. This holds only
		// while the subtraction stays in unsigned 32 bits.
		QTest::newRow("video counter wraps")
			<< true << false << 30.0 << 4294967280u << 14u << 10 << qint64(1000);
		QTest::newRow("start not seen: encoded frames")
			<< false << false << 30.0 << 100u << 160u << 40 << qint64(1333);
		// The start is seen here too; the shared encoder alone switches the clock to encoded
		// frames, 40 * 1000 / 30 = 1333.
		QTest::newRow("stream's running encoder: encoded frames")
			<< true << true << 30.0 << 100u << 160u << 40 << qint64(1333);
	}
	void clockOnScreen()
	{
		QFETCH(bool, seen);
		QFETCH(bool, sharedEncoder);
		QFETCH(double, fps);
		QFETCH(quint32, videoAtStart);
		QFETCH(quint32, videoAtPress);
		QFETCH(int, encoded);
		QFETCH(qint64, ms);
		SessionFixture f;
		MarkerSession &s = f.session();
		obs_output_t *stream = fake::createOutput(QString());
		fake::setStreamingOutput(stream);
		// Both facts are needed before the start: the two outputs use one encoder, and the stream
		// is already running it.
		if (sharedEncoder) {
			fake::shareVideoEncoder(stream, f.output);
			fake::setStreamingActive(true);
		}
		fake::setOutputFrameRate(f.output, fps);
		startSeen(f, seen, videoAtStart);
		fake::setVideoFrames(videoAtPress);
		fake::setTotalFrames(f.output, encoded);
		QCOMPARE(s.clock().nowMs(), ms);
		// A hotkey press takes its time from pressTime(), so it has to follow the same source as
		// nowMs().
		QCOMPARE(s.clock().pressTime().ms, ms);
		// The session ends and the host forgets the stream before the fake output is destroyed, so
		// neither is left with a pointer to it.
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		fake::setStreamingOutput(nullptr);
		fake::destroyOutput(stream);
	}

	// OBS ends a recording on its way out and may drop what the encoder
	// still holds: the exit line names the last frame written, not the one
	// on screen.
	void exitNamesTheLastFrameWritten()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		startSeen(f, true, 0);
		fake::setVideoFrames(300);
		// 280 encoded frames are 9333 ms and give 00:00:09, while the 300 on screen would give
		// 00:00:10; the two counts are chosen to fall in different seconds.
		fake::setTotalFrames(f.output, 280);
		QCOMPARE(s.clock().nowMs(), qint64(10000));
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_EXIT);
		QCOMPARE(s.session().endLine, QString("OBS closed at 00:00:09"));
	}

	// Pause, resume and split as OBS 29 does them (figures of a real run at
	// 30 fps): a press while paused stands at the pause's count, the file leaves
	// out what the encoder says it skipped, and a split moves the file's start
	// to the recording's frame of the cut.
	void clockThroughPauseAndSplit()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		startSeen(f, true, 0);
		// "activate" matters once per recording, so its handler is gone after the first frame,
		// while "pause" stays connected until the recording stops.
		QCOMPARE(fake::outputSignalConnections(f.output, "activate"), 0);
		QCOMPARE(fake::outputSignalConnections(f.output, "pause"), 1);
		fake::setVideoFrames(60);
		QCOMPARE(s.clock().nowMs(), qint64(2000));
		fake::setVideoFrames(147);
		fake::emitOutputSignal(f.output, "pause");
		fake::setVideoFrames(180);
		QCOMPARE(s.clock().nowMs(), qint64(4900)); // frame 147
		fake::setVideoFrames(221);
		// The encoder reports its skipped time in nanoseconds, here 74 frames (221 - 147) at 30
		// fps. It is set before "unpause" because the paused total is taken from it at that
		// signal.
		fake::setPauseOffsetNs(f.output, 74ull * 1000000000ull / 30ull);
		fake::emitOutputSignal(f.output, "unpause");
		fake::setVideoFrames(257);
		QCOMPARE(s.clock().nowMs(), qint64(6100)); // frame 183
		fake::setVideoFrames(330);
		// 233 is counted in frames written to the recording, so the 74 paused frames come off
		// separately.
		splitRecording(s, f.output, f.path("b.mkv"), 233);
		QCOMPARE(s.session().recordingPath, f.path("b.mkv"));
		QCOMPARE(s.clock().nowMs(), qint64(766)); // 330 - 74 - 233 = 23 frames
		// Asked to stop, the file ends with the frame on screen then; stopped,
		// it is as long as the frames encoded; the picture goes on.
		fake::setVideoFrames(340);
		fake::emitOutputSignal(f.output, "stopping");
		fake::setVideoFrames(360);
		QCOMPARE(s.clock().nowMs(), qint64(1100)); // 340 - 74 - 233 = 33 frames
		// After "stop" the encoded total replaces the on-screen count: the file holds 57 frames
		// although the screen stood at 33 when the stop was asked for.
		fake::setTotalFrames(f.output, 290);
		fake::emitOutputSignal(f.output, "stop");
		fake::setVideoFrames(400);
		QCOMPARE(s.clock().nowMs(), qint64(1900)); // 290 - 233 = 57 frames
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		// Handlers left on the output would let a later pause or resume act on a session that has
		// ended.
		QCOMPARE(fake::outputSignalConnections(f.output, "pause"), 0);
		QCOMPARE(fake::outputSignalConnections(f.output, "unpause"), 0);
		QCOMPARE(s.clock().nowMs(), qint64(0));
		// The next recording starts unpaused and unsplit.
		startSeen(f, true, 1000);
		// Any start, pause or split left over from the first recording would shift this; 1030 -
		// 1000 = 30 frames must be exactly one second.
		fake::setVideoFrames(1030);
		QCOMPARE(s.clock().nowMs(), qint64(1000));
	}

	// The host cuts a split at a keyframe. With audio it signals once it has
	// counted that keyframe and the frames held back with it, as many as the
	// encoder reorders: the old file's end and the new file's start are that
	// keyframe (figures of real OBS 29 runs: 236 counted for 233 frames with
	// veryfast, 256 for 255 with zerolatency).
	void splitAtTheKeyframe_data()
	{
		QTest::addColumn<bool>("audio");
		QTest::addColumn<QByteArray>("headers");
		QTest::addColumn<int>("counted");
		// The time the old file must end at. Rows run at 30 fps, so it is the cut's frame * 1000 /
		// 30, rounded down.
		QTest::addColumn<qint64>("splitMs");
		const QByteArray veryfast =
			QByteArray::fromHex("0164000dffe1001c6764000dacd941419f9f016a020202800000030080"
					    "00001e478a14cb01000468efbcb0fdf8f800");
		const QByteArray zerolatency =
			QByteArray::fromHex("0164000dffe1001d6764000dacb40a0cfcf80b50101014000003000"
					    "400000300f23c50aa8001000468ef3cb0fdf8f800");
		// 236 counted, less the keyframe and the two frames held back, leaves 233 frames before
		// the cut: 7766 ms.
		QTest::newRow("B-frames: keyframe and two held back") << true << veryfast << 236 << qint64(7766);
		QTest::newRow("no B-frames: the keyframe") << true << zerolatency << 256 << qint64(8500);
		// Without headers the number of reordered frames is taken as zero, so only the keyframe
		// itself comes off: 255 frames, 8500 ms.
		QTest::newRow("headers unknown: the keyframe") << true << QByteArray() << 256 << qint64(8500);
		// Nothing is subtracted without audio, even though these headers call for held-back
		// frames: 256 frames are 8533 ms.
		QTest::newRow("no audio: cut before the count") << false << veryfast << 256 << qint64(8533);
		// Taking 3 from 2 would go below zero; the split has to stop at the start of the file.
		QTest::newRow("nothing counted yet") << true << veryfast << 2 << qint64(0);
	}
	void splitAtTheKeyframe()
	{
		QFETCH(bool, audio);
		QFETCH(QByteArray, headers);
		QFETCH(int, counted);
		QFETCH(qint64, splitMs);
		SessionFixture f;
		MarkerSession &s = f.session();
		fake::setOutputAudio(f.output, audio);
		fake::setEncoderHeaders(f.output, headers);
		startSeen(f, true, 0);
		// An open clip gives the split something to carry over, and its marker gets the old notes
		// file written, which is read at the end.
		startClip(s, 0, TimeQuality::Exact, QString(), QString());
		fake::setTotalFrames(f.output, counted);
		const QByteArray next = f.path("b.mkv").toUtf8();
		fake::emitFileChanged(f.output, &next);
		// The file change is handled from the event loop, so the session still shows the old file
		// until this runs.
		QCoreApplication::processEvents();
		const Marker &continued = s.session().markers.value(0);
		QCOMPARE(s.session().recordingPath, f.path("b.mkv"));
		QCOMPARE(continued.start.ms, qint64(0));
		// The new file counts from the cut: the frame on screen 30 frames on.
		const qint64 cut = splitMs * 30 / 1000 + (splitMs * 30 % 1000 ? 1 : 0);
		fake::setVideoFrames(quint32(cut + 30));
		QCOMPARE(s.clock().nowMs(), qint64(1000));
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		const QByteArray old = f.read(f.path("rec time notes.txt"));
		QVERIFY2(old.contains(QStringLiteral("File split at %1.").arg(formatTime(splitMs)).toUtf8()),
			 old.constData());
	}

	void clockWithoutOutputAndStream()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		QCOMPARE(s.clock().nowMs(), qint64(0));
		// With no output there is no rate to convert by, so even a real frame number gives zero.
		QCOMPARE(s.clock().recordingTimeMs(1000), qint64(0));
		fake::setStreamingActive(true);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		// A stream is timed by the wall clock, not by frames, so the test has to wait, and it can
		// check only a lower bound.
		QTest::qWait(20);
		QVERIFY(s.clock().nowMs() >= 20);
		// An ended stream's clock is gone.
		fake::setStreamingActive(false);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STOPPED);
		// The ended session keeps its kind, so the zero below comes from the stopped clock and not
		// from a session that was reset.
		QCOMPARE(s.session().kind, SessionKind::Stream);
		QCOMPARE(s.clock().nowMs(), qint64(0));
	}

	// Each row: the state before, one frontend event, the state after.
	void routing_data()
	{
		QTest::addColumn<QString>("before"); // none, recording, stream, ended
		// Values of OBS's frontend event enum: 1 and 3 are stream started and stopped, 5 and 7
		// recording started and stopped, 27 recording paused.
		QTest::addColumn<int>("event");
		QTest::addColumn<bool>("streaming"); // host says a stream runs
		QTest::addColumn<QString>("after");  // kind of the active session, or "ended"/"none"
		QTest::addColumn<QString>("endLineStart");
		QTest::addColumn<int>("starts"); // sessionStartCount after the event, relative

		QTest::newRow("none + stream started") << "none" << 1 << true << "stream"
						       << "" << 1;
		QTest::newRow("none + recording started") << "none" << 5 << false << "recording"
							  << "" << 1;
		// A recording takes over from a stream: the stream's notes get a closing line and one new
		// session starts.
		QTest::newRow("stream + recording started")
			<< "stream" << 5 << true << "recording"
			<< "Recording started. Notes continue in the recording's notes file." << 1;
		QTest::newRow("stream + stream stopped") << "stream" << 3 << false << "ended"
							 << "Stream stopped at " << 0;
		QTest::newRow("stream + stream started again") << "stream" << 1 << true << "stream"
							       << "" << 0;
		QTest::newRow("recording + recording stopped") << "recording" << 7 << false << "ended"
							       << "Recording stopped at " << 0;
		// The stream is still running when the recording ends, so a new stream session follows at
		// once. The end line is then found only in the recording's notes file.
		QTest::newRow("recording + stopped while streaming") << "recording" << 7 << true << "stream"
								     << "Recording stopped at " << 1;
		QTest::newRow("recording + recording started") << "recording" << 5 << false << "recording"
							       << "" << 1;
		// A recording session has priority: a stream that starts or stops beside it neither ends
		// nor replaces it.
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

		SessionFixture f;
		MarkerSession &s = f.session();
		fake::setRecordingOutput(f.output);
		if (before == "recording" || before == "ended") {
			f.startRecording();
			// The marker gets the notes file written; without it there would be no old file in
			// which to look for the end line.
			addMark(s, 0, "x");
			if (before == "ended")
				s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		} else if (before == "stream") {
			fake::setStreamingActive(true);
			s.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
			addMark(s, 0, "x");
		}
		// Start count and notes path are taken before the event, because the event may put a new
		// session in place of this one.
		const MarkerSession::Watch watched = s.watch();
		const QString oldNotes = s.session().notesPath;
		// Set before the event is sent: whether a stopped recording falls back to a stream session
		// depends on what the host says at that moment.
		fake::setStreamingActive(streaming);

		s.handleFrontendEvent(event);
		QTest::qWait(1); // distinct session start times

		QCOMPARE(s.watch().startCount - watched.startCount, qint64(starts));
		if (after == "none") {
			QVERIFY(!s.session().active);
			QVERIFY(s.session().notesPath.isEmpty());
		} else if (after == "ended") {
			QVERIFY(!s.session().active);
			// Only the beginning is compared, since the line goes on with times that differ from
			// run to run.
			QVERIFY2(s.session().endLine.startsWith(endLineStart), qPrintable(s.session().endLine));
		} else {
			QVERIFY(s.session().active);
			QCOMPARE(s.session().kind, after == "stream" ? SessionKind::Stream : SessionKind::Recording);
		}
		// Read from the old path, so the line is also checked when another session has already
		// taken over.
		if (!endLineStart.isEmpty())
			QVERIFY2(f.read(oldNotes).contains("\r\n" + endLineStart.toUtf8()), eventName(event));
	}

	// Stopping with a clip still open closes it with an unknown end and a reason that names the
	// stop time, here 125 s or 00:02:05. The file's end is not passed off as the clip's end.
	void stopLinesAndOpenClipReasons()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		f.setSeconds(60);
		startClip(s, 30000, TimeQuality::Exact, "go", QString());
		f.setSeconds(125);
		const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:");
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		QVERIFY2(s.session().endLine.startsWith("Recording stopped at 00:02:05 (" + now),
			 qPrintable(s.session().endLine));
		const Marker &clip = s.session().markers.first();
		QVERIFY(!clip.open);
		QCOMPARE(clip.end.quality, TimeQuality::Unknown);
		QCOMPARE(clip.end.reason, QString("recording stopped at 00:02:05 before END was pressed"));
		// One reference is left, the fixture's own, so the session has given back the one it held
		// while recording.
		QCOMPARE(fake::outputRefs(f.output), 1);
		QCOMPARE(fake::fileChangedConnections(f.output), 0);

		// Stopping again changes nothing.
		const qint64 changes = s.watch().changeCount;
		// A repeated stop must not write a second end line or count as a change, as watchers
		// compare the change count.
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		QCOMPARE(s.watch().changeCount, changes);
		QVERIFY(s.session().endLine.startsWith("Recording stopped"));
	}

	// The stream's clock keeps running underneath a recording session. The stream session that
	// follows must show the time since the stream started, not since the recording stopped.
	void streamSessionAfterRecordingCountsFromStreamStart()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		fake::setStreamingActive(true);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		f.startRecording();
		QCOMPARE(s.session().kind, SessionKind::Recording);
		QTest::qWait(50);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		QCOMPARE(s.session().kind, SessionKind::Stream);
		QVERIFY(s.session().active);
		// The 50 ms passed while the recording session was active; a clock begun with the new
		// session would read close to zero.
		QVERIFY(s.clock().nowMs() >= 50);
		QVERIFY(s.session().notesPath.endsWith(" stream time notes.txt"));
		QCOMPARE(QFileInfo(s.session().notesPath).absolutePath(), f.folder());
	}

	// Covers a recording or stream that is already running when OBS finishes loading: the session
	// is made from the host's state, as no start event is sent here.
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
		SessionFixture f;
		fake::setRecordingOutput(f.output);
		fake::setRecordingActive(recording);
		fake::setStreamingActive(streaming);
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_FINISHED_LOADING);
		// The stream's clock is started even where the recording gets the session, so that a later
		// stream session can count from it.
		QCOMPARE(f.session().clock().streamRunning(), streaming);
		QCOMPARE(f.session().session().active, kind != "none");
		if (kind != "none")
			QCOMPARE(f.session().session().kind,
				 kind == "stream" ? SessionKind::Stream : SessionKind::Recording);
	}

	// The recording's file comes from the output's path setting, or from its url when the path is
	// empty. A network address or missing settings still give an active session, but with no
	// recording path and notes not named after a file.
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
		SessionFixture f;
		obs_output_t *output = fake::createOutput(path, url, settings);
		fake::setRecordingOutput(output);
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
		QVERIFY(f.session().session().active);
		QCOMPARE(f.session().session().recordingPath, named ? QString("/x/rec.mkv") : QString());
		QCOMPARE(QFileInfo(f.session().session().notesPath).fileName().startsWith("rec time notes"), named);
		// One reference belongs to the creator and one to the session.
		QCOMPARE(fake::outputRefs(output), 2);
		// Settings read from the output are counted objects that have to be released, also on the
		// rows where they hold no usable path.
		QCOMPARE(fake::liveDataObjects(), 0);
		// The session lets go of its reference here, so the output is destroyed only after its
		// last user is done.
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		fake::destroyOutput(output);
	}

	void noOutputNoSession()
	{
		SessionFixture f;
		fake::setStreamingActive(true);
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		fake::setRecordingOutput(nullptr);
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
		// The stream session is ended before the output is looked up. When none is found no
		// session follows, and the ended stream with its closing line is what remains.
		QVERIFY(!f.session().session().active);
		QCOMPARE(f.session().session().kind, SessionKind::Stream);
		QVERIFY(f.session().session().endLine.startsWith("Recording started."));
		QVERIFY(fake::logTexts().contains("[tallyhook] Recording started but no recording output was found"));
	}

	void splitWithOpenClip()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		f.startRecording("part1.mkv");
		// Two notes are set to tell them apart: the overall note goes along to the next file,
		// while the closing note stays with the old one.
		s.setSessionNotes(s.watch(), "overall", "closing");
		f.setSeconds(10);
		startClip(s, s.clock().nowMs(), TimeQuality::Exact, "boss", QString());
		const QString oldNotes = s.session().notesPath;
		f.setSeconds(90);
		const QByteArray next = f.path("part2.mkv").toUtf8();
		// The time of the split is fixed when the signal arrives, at 90 s; the 100 s set before
		// the queue runs must not reach the notes.
		fake::emitFileChanged(f.output, &next);
		f.setSeconds(100);                         // the UI thread gets to it later
		QCOMPARE(s.session().notesPath, oldNotes); // queued, not yet run
		QCoreApplication::processEvents();

		const QByteArray old = f.read(oldNotes);
		QVERIFY2(old.contains("  START   00:00:10   boss\r\n  END     00:01:30   (file split here - "
				      "continues in part2.mkv)\r\n"),
			 old.constData());
		QVERIFY(old.contains(
			"\r\nFile split at 00:01:30. Notes continue in the notes file for part2.mkv.\r\n"));

		QCOMPARE(s.session().recordingPath, f.path("part2.mkv"));
		QCOMPARE(s.session().notesPath, f.path("part2 time notes.txt"));
		QCOMPARE(s.session().sessionNote, QString("overall"));
		QCOMPARE(s.session().closingNote, QString());
		// 90 * 30 = 2700 is the recording's frame at the cut, which is frame 0 of the new file.
		QCOMPARE(s.clock().recordingTimeMs(90 * 30), qint64(0)); // the new file starts at the split
		const QByteArray fresh = f.read(s.session().notesPath);
		QVERIFY(fresh.contains("Recording note:\r\n  overall\r\n"));
		QVERIFY(fresh.contains("  START   00:00:00   boss  (continued from the previous file)\r\n"
				       "  END     --:--:--   (clip still open)\r\n"));
		QCOMPARE(f.lastMessage(), QString("RecordingSplit: part2.mkv"));

		// The clock restarts at the split.
		f.setSeconds(100);
		// 100 s into the recording less the 90 s before the split leaves 10 s.
		QCOMPARE(s.clock().nowMs(), qint64(10000));
		// Still exactly one connection: a second one would handle the next split twice.
		QCOMPARE(fake::fileChangedConnections(f.output), 1);
	}

	void splitWithoutOpenClipAndIgnoredSplits()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		f.startRecording("a.mkv");
		f.setSeconds(5);
		// Without a file name there is nothing to continue in, so the running session stays as it
		// is.
		fake::emitFileChanged(f.output, nullptr); // no next_file
		QCoreApplication::processEvents();
		QVERIFY(s.session().active);
		QVERIFY(s.session().markers.isEmpty());
		// A notes file appears with the first marker, so an ignored split must not leave an empty
		// one behind.
		QVERIFY(!QFileInfo::exists(s.session().notesPath));

		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		const qint64 starts = s.watch().startCount;
		// The session dropped its connection when the recording stopped, so a late file change
		// starts nothing.
		splitRecording(f.session(), f.output, f.path("b.mkv"), 10);
		QCOMPARE(s.watch().startCount, starts);
	}

	// The old file's end line points to the new notes file, so after a
	// written file the new one is written at the split, with the overall note.
	void splitAfterWrittenFileWritesTheNextFile()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		f.startRecording("a.mkv");
		addMark(s, 1000, "x");
		s.setSessionNotes(s.watch(), "marathon", QString());
		f.setSeconds(20);
		// 20 s at 30 fps put the cut at frame 600, so stopping at 30 s gives 00:00:10 in the new
		// file.
		splitRecording(f.session(), f.output, f.path("b.mkv"), 20 * 30);
		QCOMPARE(QFileInfo(s.session().notesPath).fileName(), QString("b time notes.txt"));
		// Normally a file without markers is not written; here it has to exist because the old
		// notes already refer to it.
		QVERIFY(s.notesWritten());
		const QByteArray text = f.read(s.session().notesPath);
		QVERIFY2(text.contains("\r\nRecording note:\r\n  marathon\r\n"), text.constData());
		QVERIFY2(text.contains("\r\n(no markers yet)\r\n"), text.constData());

		f.setSeconds(30);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		QVERIFY(f.read(s.session().notesPath).contains("\r\nRecording stopped at 00:00:10 ("));
	}

	void exitEndsAndReleases()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		startClip(s, 0, TimeQuality::Exact, "a", QString());
		f.setSeconds(42);
		// The spy is attached before the event, as it records only what is emitted from then on.
		QSignalSpy exiting(&s, &MarkerSession::exiting);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_EXIT);
		QCOMPARE(exiting.count(), 1);
		QCOMPARE(s.session().endLine, QString("OBS closed at 00:00:42"));
		QCOMPARE(s.session().markers.first().end.reason,
			 QString("OBS closed at 00:00:42 before END was pressed"));
		// The end line must be the last thing in the file, after the clip that the exit closed.
		QVERIFY(f.read(s.session().notesPath).endsWith("\r\nOBS closed at 00:00:42\r\n"));
		// At exit the session has to let go of the output, both the signal connection and the
		// reference, while the host still exists.
		QCOMPARE(fake::fileChangedConnections(f.output), 0);
		QCOMPARE(fake::outputRefs(f.output), 1);
	}

	void hotkeys()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		// Presses without a session make no marker and show no message.
		pressStart(s);
		pressEnd(s);
		pressMark(s);
		QVERIFY(s.session().markers.isEmpty());
		QVERIFY(f.messages.isEmpty());

		f.startRecording();
		f.setSeconds(60);
		pressStart(s);
		QCOMPARE(f.lastMessage(), QString("HotkeyClipStarted: 00:01:00"));
		f.setSeconds(90);
		pressMark(s);
		QCOMPARE(f.lastMessage(), QString("HotkeyMarkSaved: 00:01:30"));
		QVERIFY(s.session().openClip());
		f.setSeconds(120);
		// A START while a clip is open closes that clip with an unknown end and opens a new one.
		// The mark at 90 s in between leaves the clip open.
		pressStart(s);
		QCOMPARE(f.lastMessage(), QString("HotkeyClipStarted: 00:02:00"));
		f.setSeconds(150);
		pressEnd(s);
		QCOMPARE(f.lastMessage(), QString("HotkeyClipEnded: 00:02:30"));
		f.setSeconds(300);
		// No clip is open here, so END makes a clip of its own with an unknown start and 300 s as
		// its end.
		pressEnd(s);

		const QByteArray text = f.read(s.session().notesPath);
		// Clips and marks are numbered separately, in order of time, and an entry with an unknown
		// start is placed by its end. Only the tail is compared, so the file's heading is left
		// out.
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
		QCOMPARE(issueNames(s.session().markers.last().issues()), (QStringList{"no start", "no note"}));
		// Four markers were made, with ids 1 to 4; closing a clip uses up no id.
		QCOMPARE(s.session().nextId, 5);
	}
	// The labelled order that the list and the remote tools share follows
	// every change, also one that leaves the markers where they are in
	// memory: it is read while markersChanged is heard, and afterwards.
	void sharedLabelsFollowEveryChange()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		// Compares the shared list with one built afresh. Comparing marker pointers, not just
		// numbers, also catches a list that still points to markers' old places in memory.
		const auto same = [&s] {
			const std::vector<LabelledMarker> fresh = s.session().labelledMarkers();
			const std::vector<LabelledMarker> &shared = s.labelledMarkers();
			if (fresh.size() != shared.size())
				return false;
			for (size_t i = 0; i < fresh.size(); ++i) {
				if (fresh[i].marker != shared[i].marker || fresh[i].number != shared[i].number)
					return false;
			}
			return true;
		};
		int heard = 0;
		int stale = 0;
		// The handler runs inside the emission, so it sees exactly what a listener would: the
		// labels must already be up to date when the signal is sent.
		QObject::connect(&s, &MarkerSession::markersChanged, [&] {
			++heard;
			stale += !same();
		});

		f.startRecording();
		QVERIFY(same());
		// Gives mark 1, clip 2 and mark 3; the last press closes clip 2 and makes no new marker.
		const struct {
			int seconds;
			qint32 (*press)(MarkerSession &);
		} presses[] = {{10, pressMark}, {20, pressStart}, {30, pressMark}, {40, pressEnd}};
		for (const auto &press : presses) {
			f.setSeconds(press.seconds);
			press.press(s);
			QVERIFY(same());
		}
		// Mark 2 moved before everything, in place: Mark 1 becomes Mark 2.
		Marker moved = *s.session().findMarker(3);
		moved.start.ms = 1000;
		s.replaceMarker(s.watch(), 3, false, moved);
		QCOMPARE(s.labelledMarkers().front().marker->id, 3);
		QVERIFY(same());
		// Moves the marker that is first in storage to 50 s, behind the others, so the labelled
		// order changes again.
		Marker later = s.session().markers.first();
		later.start.ms = 50000;
		reshape(s, later.id, later);
		QVERIFY(same());
		s.removeMarker(s.watch(), 2);
		QVERIFY(same());
		f.setSeconds(50);
		// The clip is left open on purpose: stopping the recording closes it, which is a marker
		// change made by the session and not by a press.
		pressStart(s);
		fake::setRecordingActive(false);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		QVERIFY(same());
		f.startRecording();
		QVERIFY(same());
		QVERIFY(s.labelledMarkers().empty());
		// Guards the check below, since zero stale readings would prove nothing if the signal had
		// hardly been sent.
		QVERIFY(heard >= 8);
		QCOMPARE(stale, 0);
	}

	// A remote request comes as a hotkey press with a note: each gives the
	// id of the marker it made or closed, 0 without a session.
	void hotkeysGiveTheirMarker()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		// 0 can stand for "no marker" because ids begin at 1.
		QCOMPARE(s.hotkeyMark(s.clock().pressTime(), "none"), 0);
		f.startRecording();
		f.setSeconds(10);
		QCOMPARE(s.hotkeyStart(s.clock().pressTime(), "kick"), 1);
		f.setSeconds(20);
		QCOMPARE(s.hotkeyMark(s.clock().pressTime(), "chat"), 2);
		// END returns the id of the clip it closed, 1, and not a new one. The next END finds no
		// open clip, so it makes marker 3.
		QCOMPARE(s.hotkeyEnd(s.clock().pressTime(), "save"), 1);
		QCOMPARE(s.hotkeyEnd(s.clock().pressTime(), "late"), 3);
		const Session &session = s.session();
		QCOMPARE(session.findMarker(1)->start.note, QString("kick"));
		QCOMPARE(session.findMarker(1)->end.note, QString("save"));
		QCOMPARE(session.findMarker(1)->end.ms, qint64(20000));
		QCOMPARE(session.findMarker(2)->start.note, QString("chat"));
		QCOMPARE(session.findMarker(3)->end.note, QString("late"));
	}

	// The remote control starts its view of the markers afresh at
	// sessionStarted: a new session sends no markersChanged before its
	// first change, and an ended one ends with its last.
	void signalsOfASessionsLife()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		QStringList heard;
		QObject::connect(&s, &MarkerSession::sessionStarted, [&] { heard << "started"; });
		QObject::connect(&s, &MarkerSession::markersChanged, [&] { heard << "markers"; });
		QObject::connect(&s, &MarkerSession::sessionEnded, [&] { heard << "ended"; });
		f.startRecording("a.mkv");
		addMark(s, 1000, "x");
		splitRecording(f.session(), f.output, f.path("b.mkv"), 30);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		// A split counts as an end and a start: the old session sends "markers" and "ended" before
		// the new one sends "started". The last "markers" comes with the stop, so a listener that
		// clears its view at "started" misses nothing.
		QCOMPARE(heard, (QStringList{"started", "markers", "markers", "ended", "started", "markers", "ended"}));
	}
};

QTEST_GUILESS_MAIN(SessionLifecycleTest)
#include "test-session-lifecycle.moc"
