// One clip cut while its recording grows: an mkv and a fragmented mp4
// written by FFmpeg's muxer as the cutter reads (each frame shows its
// number), a clip at the very end of what is written, a writer that stopped
// in the middle of a cluster, a plain mp4 that cannot be cut yet, a
// recording split into two files, a packet that the muxer refuses, and the
// replay buffer's times.

#include "clips/cut-one-clip.hpp"
#include "clips/replay-times.hpp"
#include "tests/clips/growing-writer.hpp"
#include "tests/clips/recording-maker.hpp"

#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace tallyhook;

namespace {

constexpr int fps = 30;

ClipCut clipCut(qint64 startMs, qint64 endMs, const QString &fileName = QStringLiteral("rec Clip 1.mkv"))
{
	ClipCut cut;
	cut.label = QStringLiteral("Clip 1");
	cut.startMs = startMs;
	cut.endMs = endMs;
	cut.estimated = false;
	cut.fileName = fileName;
	cut.title = QStringLiteral("Clip 1");
	return cut;
}

OneClipResult cutGrowing(const QString &recording, const QString &folder, const ClipCut &cut, bool growing = true)
{
	OneClipRequest request;
	request.parts = {{recording, 0}};
	request.folder = folder;
	request.cut = cut;
	request.growing = growing;
	ClipProgress progress;
	return cutOneClip(request, progress);
}

// What this process has read so far (/proc/self/io).
qint64 readBytes()
{
	QFile io("/proc/self/io");
	if (!io.open(QIODevice::ReadOnly))
		return -1;
	for (const QByteArray &line : io.readAll().split('\n'))
		if (line.startsWith("rchar:"))
			return line.mid(6).trimmed().toLongLong();
	return -1;
}

QByteArray said(const OneClipResult &result)
{
	ClipFilesResult words;
	words.failure = result.failure;
	return englishClipFilesReport(words).join('\n').toUtf8();
}

// The clip's frames are the recording's from the keyframe at or before
// START (every 2 s) on, past END by at most the frames that B-frames need.
void checkFrames(const QString &path, int startFrame, int endFrame)
{
	const QList<int> numbers = frameNumbers(path);
	QVERIFY2(!numbers.isEmpty(), qPrintable(path));
	const int keyframe = startFrame / 60 * 60;
	QCOMPARE(numbers.first(), keyframe);
	for (int i = 1; i < numbers.size(); ++i)
		QCOMPARE(numbers.at(i), numbers.at(i - 1) + 1);
	QVERIFY2(numbers.last() >= endFrame - 1 && numbers.last() <= endFrame + 2,
		 qPrintable(QStringLiteral("last frame %1, END at frame %2").arg(numbers.last()).arg(endFrame)));
	QVERIFY(runFfmpeg({"-i", path, "-f", "null", "-"}).isEmpty());
}

} // namespace

class ClipGrowingTest : public QObject {
	Q_OBJECT

	QTemporaryDir dir;
	QString source;  // 20 s, a keyframe every 2 s
	QString written; // the same in an mp4, whose decoding times the writer keeps

private slots:
	void initTestCase()
	{
		QVERIFY(dir.isValid());
		dir.setAutoRemove(qEnvironmentVariableIsEmpty("KEEP"));
		source = dir.filePath("source.mkv");
		const QString made = makeRecording(source, 20);
		QVERIFY2(made.isEmpty(), qPrintable(made));
		written = dir.filePath("source.mp4");
		QVERIFY(runFfmpeg({"-i", source, "-map", "0", "-c", "copy", written}).isEmpty());
		av_log_set_level(AV_LOG_ERROR);
	}

	void growing_data()
	{
		QTest::addColumn<QString>("muxer");
		QTest::addColumn<QString>("options");
		QTest::addColumn<QString>("extension");
		QTest::newRow("mkv") << "matroska" << QString() << "mkv";
		QTest::newRow("fragmented mp4") << "mp4"
						<< "movflags=frag_keyframe+empty_moov+default_base_moof"
						<< "mp4";
	}

	// Written as far as 10 s: a clip to 12 s waits, nothing of it is left;
	// one to 5 s is cut while the writer goes on to 14 s; then the one to
	// 12 s is cut too.
	void growing()
	{
		QFETCH(QString, muxer);
		QFETCH(QString, options);
		QFETCH(QString, extension);
		const QString recording = dir.filePath("growing." + extension);
		const QString folder = dir.filePath("growing clips " + extension);
		const QByteArray optionBytes = options.toUtf8();
		GrowingWriter writer(written, recording, muxer.toUtf8().constData(),
				     options.isEmpty() ? nullptr : optionBytes.constData());
		QVERIFY(writer.ok());
		QVERIFY(writer.writeUntil(10.0));

		const OneClipResult waiting = cutGrowing(recording, folder, clipCut(8000, 12000, "late." + extension));
		QCOMPARE(waiting.state, OneClipState::NotYetOnDisk);
		// No larger than when END was pressed: not looked into.
		OneClipRequest unchanged;
		unchanged.parts = {{recording, 0}};
		unchanged.folder = folder;
		unchanged.cut = clipCut(3000, 5000, "early." + extension);
		unchanged.growing = true;
		unchanged.sizeAtEnd = QFileInfo(recording).size();
		ClipProgress untouched;
		QCOMPARE(cutOneClip(unchanged, untouched).state, OneClipState::NotYetOnDisk);
		QVERIFY2(waiting.writtenUpToMs >= 0 && waiting.writtenUpToMs < 12000,
			 qPrintable(QString::number(waiting.writtenUpToMs)));
		QVERIFY(!QFileInfo::exists(folder) || filesIn(folder).isEmpty());

		std::thread appending([&writer] { writer.writeUntil(14.0); });
		const OneClipResult early = cutGrowing(recording, folder, clipCut(3000, 5000, "early." + extension));
		appending.join();
		QVERIFY2(early.state == OneClipState::Written, said(early));
		QCOMPARE(early.written.size(), 1);
		checkFrames(early.written.first().path, 3 * fps, 5 * fps);

		const OneClipResult late = cutGrowing(recording, folder, clipCut(8000, 12000, "late." + extension));
		QVERIFY2(late.state == OneClipState::Written, said(late));
		checkFrames(late.written.first().path, 8 * fps, 12 * fps);
		QCOMPARE(filesIn(folder), (QStringList{"early." + extension, "late." + extension}));
		writer.finish();
	}

	// The file holds the frames before 10 s (the cluster or fragment from
	// 10 s on is still in the muxer): END 17 frames before that is cut,
	// one 16 frames before it waits for the frames that may follow it.
	void clipAtTheEndOfWhatIsWritten()
	{
		const QString recording = dir.filePath("end.mkv");
		const QString folder = dir.filePath("end clips");
		GrowingWriter writer(written, recording, "matroska");
		QVERIFY(writer.ok());
		QVERIFY(writer.writeUntil(11.0));
		const qint64 lastWrittenMs = 300 * 1000 / fps; // the first frame not in the file
		const qint64 fits = lastWrittenMs - 17 * 1000 / fps - 5;
		const OneClipResult cut = cutGrowing(recording, folder, clipCut(8500, fits));
		QVERIFY2(cut.state == OneClipState::Written, said(cut));
		checkFrames(cut.written.first().path, 255, int((fits * fps + 999) / 1000));
		const OneClipResult waits =
			cutGrowing(recording, folder, clipCut(8500, lastWrittenMs - 200, "waits.mkv"));
		QCOMPARE(waits.state, OneClipState::NotYetOnDisk);
		QCOMPARE(filesIn(folder), QStringList{"rec Clip 1.mkv"});
	}

	// Far into a growing fragmented mp4: only the fragments around the clip
	// are read (not every fragment from the file's start: 95 % of this small
	// file then), and the clip is the one cut from the finished file, frame
	// by frame.
	void farIntoAFragmentedMp4()
	{
		const QString longSource = dir.filePath("long.mp4");
		QVERIFY(makeRecording(longSource, 240).isEmpty());
		const QString recording = dir.filePath("far.mp4");
		GrowingWriter writer(longSource, recording, "mp4",
				     "movflags=frag_keyframe+empty_moov+default_base_moof");
		QVERIFY(writer.ok());
		QVERIFY(writer.writeUntil(236.0));
		const QString folder = dir.filePath("far clips");
		const qint64 readBefore = readBytes();
		const OneClipResult growing = cutGrowing(recording, folder, clipCut(150000, 153000, "growing.mp4"));
		const qint64 read = readBytes() - readBefore;
		QVERIFY2(growing.state == OneClipState::Written, said(growing));
		const qint64 size = QFileInfo(recording).size();
		QVERIFY2(read < size / 2, qPrintable(QStringLiteral("read %1 of %2 bytes").arg(read).arg(size)));
		writer.finish();
		const OneClipResult finished =
			cutGrowing(recording, folder, clipCut(150000, 153000, "finished.mp4"), false);
		QVERIFY2(finished.state == OneClipState::Written, said(finished));
		QCOMPARE(growing.written.first().cutStartMs, finished.written.first().cutStartMs);
		const auto frames = [](const QString &path) {
			QProcess process;
			process.start("ffmpeg",
				      {"-v", "error", "-nostdin", "-i", path, "-map", "0:v", "-f", "framemd5", "-"});
			process.waitForFinished(60000);
			return process.readAllStandardOutput();
		};
		const QByteArray growingFrames = frames(growing.written.first().path);
		QVERIFY(growingFrames.count('\n') > 90);
		QCOMPARE(growingFrames, frames(finished.written.first().path));
	}

	// An mkv's cluster begins with the audio a little before its video
	// keyframe: its time is not that keyframe's. A START between the two
	// (20 ms before the keyframe at 4 s) is cut from the keyframe before, in
	// a live mkv (no cues: the clusters walked for an index) and in a
	// finished one.
	void startJustBeforeAClustersKeyframe_data()
	{
		QTest::addColumn<bool>("live");
		QTest::newRow("live mkv, growing") << true;
		QTest::newRow("finished mkv") << false;
	}

	void startJustBeforeAClustersKeyframe()
	{
		QFETCH(bool, live);
		const QString recording = dir.filePath(live ? "clusters live.mkv" : "clusters.mkv");
		QVERIFY(runFfmpeg(QStringList{"-i", source, "-map", "0", "-c", "copy"} +
				  (live ? QStringList{"-live", "1"} : QStringList()) + QStringList{recording})
				.isEmpty());
		const QString folder = dir.filePath(live ? "clusters live clips" : "clusters clips");
		const OneClipResult cut = cutGrowing(recording, folder, clipCut(3980, 5000), live);
		QVERIFY2(cut.state == OneClipState::Written, said(cut));
		checkFrames(cut.written.first().path, 119, 5 * fps);
	}

	// OBS stopped (or crashed) while writing a cluster: its first half is
	// on disk. What lies before it is cut; a clip that needs more waits
	// while the recording grows, and is cut as far as it can be read once
	// it is not growing.
	void writerStoppedMidCluster()
	{
		const QString recording = dir.filePath("mid.mkv");
		GrowingWriter writer(written, recording, "matroska");
		QVERIFY(writer.ok());
		QVERIFY(writer.writeUntil(11.0));
		const qint64 before = QFileInfo(recording).size();
		QVERIFY(writer.writeUntil(13.0));
		const qint64 after = QFileInfo(recording).size();
		QVERIFY(after > before);
		QFile whole(recording);
		QVERIFY(whole.open(QIODevice::ReadOnly));
		const QString crashed = dir.filePath("crashed.mkv");
		QFile cutShort(crashed);
		QVERIFY(cutShort.open(QIODevice::WriteOnly));
		cutShort.write(whole.read((before + after) / 2));
		cutShort.close();

		const QString folder = dir.filePath("mid clips");
		const OneClipResult early = cutGrowing(crashed, folder, clipCut(4000, 7000));
		QVERIFY2(early.state == OneClipState::Written, said(early));
		checkFrames(early.written.first().path, 4 * fps, 7 * fps);
		const OneClipResult waits = cutGrowing(crashed, folder, clipCut(9000, 13000, "waits.mkv"));
		QCOMPARE(waits.state, OneClipState::NotYetOnDisk);
		QVERIFY(waits.writtenUpToMs >= 9000 && waits.writtenUpToMs < 12000);
		QCOMPARE(filesIn(folder), QStringList{"rec Clip 1.mkv"});

		const OneClipResult stopped = cutGrowing(crashed, folder, clipCut(9000, 13000, "stopped.mkv"), false);
		QVERIFY2(stopped.state == OneClipState::Written, said(stopped));
		QVERIFY(stopped.written.first().endCutShort);
		QVERIFY(stopped.recordingCutShort);
		QVERIFY(runFfmpeg({"-i", stopped.written.first().path, "-f", "null", "-"}).isEmpty());
	}

	// A plain mp4 has its index only once OBS stops: it is not cut while
	// it grows, and the report says why and what to choose.
	void plainMp4WhileRecording()
	{
		const QString recording = dir.filePath("plain.mp4");
		GrowingWriter writer(written, recording, "mp4");
		QVERIFY(writer.ok());
		QVERIFY(writer.writeUntil(8.0));
		const QString folder = dir.filePath("plain clips");
		const OneClipResult result = cutGrowing(recording, folder, clipCut(2000, 4000, "rec Clip 1.mp4"));
		QCOMPARE(result.state, OneClipState::Failed);
		QCOMPARE(result.failure.kind, ClipFailureKind::NotWhileRecording);
		QCOMPARE(result.failure.path, recording);
		QVERIFY(said(result).contains("choose mkv or Hybrid MP4"));
		QVERIFY(!QFileInfo::exists(folder));
		writer.finish();
		const OneClipResult after = cutGrowing(recording, folder, clipCut(2000, 4000, "rec Clip 1.mp4"), false);
		QVERIFY2(after.state == OneClipState::Written, said(after));
	}

	// A clip across a split: one file for each part, named "part 1" and
	// "part 2", each with its own part's frames; a mark in the second
	// part is its chapter there.
	void clipAcrossASplit()
	{
		const QString second = dir.filePath("second.mkv");
		const QString made = makeRecording(second, 10);
		QVERIFY2(made.isEmpty(), qPrintable(made));
		OneClipRequest request;
		request.parts = {{source, 0}, {second, 20000}};
		request.folder = dir.filePath("split clips");
		request.cut = clipCut(17000, 23000);
		request.cut.chapters = {{21000, "Mark 1: here"}};
		ClipProgress progress;
		const OneClipResult result = cutOneClip(request, progress);
		QVERIFY2(result.state == OneClipState::Written, said(result));
		QCOMPARE(result.written.size(), 2);
		QCOMPARE(filesIn(request.folder), (QStringList{"rec Clip 1 part 1.mkv", "rec Clip 1 part 2.mkv"}));
		checkFrames(result.written.at(0).path, 17 * fps, 20 * fps);
		checkFrames(result.written.at(1).path, 0, 3 * fps);
		QCOMPARE(result.written.at(1).cutStartMs, qint64(20000));
		const QString chapters = QString::fromUtf8([&] {
			QProcess probe;
			probe.start("ffprobe", {"-v", "error", "-show_chapters", result.written.at(1).path});
			probe.waitForFinished();
			return probe.readAllStandardOutput();
		}());
		QVERIFY2(chapters.contains("title=Mark 1: here") && chapters.contains("start_time=1.000000"),
			 qPrintable(chapters));
	}

	// A clock that jumped back 1 s in the recording: the muxer refuses
	// the clip's packets; that is a cutting failure with FFmpeg's reason,
	// not a write failure, and nothing of the clip is left.
	void refusedPacket()
	{
		const QString broken = dir.filePath("jump.mkv");
		{
			AVFormatContext *in = nullptr;
			QVERIFY(avformat_open_input(&in, QFile::encodeName(source).constData(), nullptr, nullptr) == 0);
			InputContext input(in);
			AVFormatContext *out = nullptr;
			QVERIFY(avformat_alloc_output_context2(&out, nullptr, "matroska", nullptr) >= 0);
			OutputContext output(out);
			for (unsigned i = 0; i < in->nb_streams; ++i) {
				AVStream *stream = avformat_new_stream(out, nullptr);
				avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar);
				stream->codecpar->codec_tag = 0;
				stream->time_base = in->streams[i]->time_base;
			}
			QVERIFY(avio_open(&out->pb, QFile::encodeName(broken).constData(), AVIO_FLAG_WRITE) >= 0);
			QVERIFY(avformat_write_header(out, nullptr) >= 0);
			const Packet packet(av_packet_alloc());
			int64_t videoPackets = 0;
			while (av_read_frame(in, packet.get()) >= 0) {
				AVStream *from = in->streams[packet->stream_index];
				// Video from frame 150 (5 s) on shown 1 s earlier than it is.
				if (from->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
				    packet->pts * av_q2d(from->time_base) >= 5.0)
					packet->pts -= int64_t(1.0 / av_q2d(from->time_base));
				// An mkv keeps no decoding times: any that grow and stay
				// below the frame's own time are taken.
				if (from->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
					packet->dts = videoPackets++;
				av_packet_rescale_ts(packet.get(), from->time_base,
						     out->streams[packet->stream_index]->time_base);
				av_write_frame(out, packet.get());
				av_packet_unref(packet.get());
			}
			av_write_trailer(out);
		}
		const QString folder = dir.filePath("refused clips");
		const OneClipResult result = cutGrowing(broken, folder, clipCut(4500, 9000), false);
		QVERIFY2(result.state == OneClipState::Failed, said(result));
		QCOMPARE(result.failure.kind, ClipFailureKind::MuxerRefused);
		QCOMPARE(result.failure.path, QDir(folder).filePath("rec Clip 1.mkv"));
		QVERIFY2(!result.failure.reason.isEmpty(), said(result));
		QVERIFY(said(result).startsWith("Clip 1 could not be cut into " +
						QDir(folder).filePath("rec Clip 1.mkv").toUtf8()));
		QVERIFY(!QFileInfo::exists(folder));
	}

	void roomMargin_data()
	{
		QTest::addColumn<qint64>("disk");
		QTest::addColumn<qint64>("margin");
		QTest::newRow("small disk: 5 %") << qint64(10'000'000'000) << qint64(500'000'000);
		QTest::newRow("40 GB: 2 GB either way") << qint64(40'000'000'000) << qint64(2'000'000'000);
		QTest::newRow("large disk: 2 GB") << qint64(4'000'000'000'000) << qint64(2'000'000'000);
	}

	void roomMargin()
	{
		QFETCH(qint64, disk);
		QFETCH(qint64, margin);
		QCOMPARE(clipRoomMargin(disk), margin);
	}

	void replayTimes_data()
	{
		QTest::addColumn<qint64>("startMs");
		QTest::addColumn<qint64>("endMs");
		QTest::addColumn<bool>("held");
		QTest::addColumn<qint64>("fileStartMs");
		QTest::addColumn<qint64>("fileEndMs");
		QTest::addColumn<qint64>("lateByMs");
		QTest::addColumn<qint64>("shortByMs");
		QTest::addColumn<int>("chapters");
		// The buffer holds 20 s, saved at 100 s: the file's 0 is the session's 80 s.
		QTest::newRow("inside") << qint64(85000) << qint64(95000) << true << qint64(5000) << qint64(15000)
					<< qint64(0) << qint64(0) << 1;
		QTest::newRow("START older than the buffer") << qint64(68000) << qint64(90000) << true << qint64(0)
							     << qint64(10000) << qint64(12000) << qint64(0) << 1;
		QTest::newRow("END after the save") << qint64(92000) << qint64(103000) << true << qint64(12000)
						    << qint64(20000) << qint64(0) << qint64(3000) << 0;
		QTest::newRow("wholly before the buffer") << qint64(10000) << qint64(20000) << false << qint64(0)
							  << qint64(0) << qint64(0) << qint64(0) << 0;
	}

	void replayTimes()
	{
		QFETCH(qint64, startMs);
		QFETCH(qint64, endMs);
		QFETCH(bool, held);
		QFETCH(qint64, fileStartMs);
		QFETCH(qint64, fileEndMs);
		QFETCH(qint64, lateByMs);
		QFETCH(qint64, shortByMs);
		QFETCH(int, chapters);
		ClipCut cut = clipCut(startMs, endMs);
		// The marks inside the clip; one before the buffer.
		for (const qint64 mark : {qint64(70000), qint64(85500)})
			if (mark >= startMs && mark < endMs)
				cut.chapters.append({mark, "Mark"});
		const ReplayClip replay = replayClip(cut, {100000, 20000});
		QCOMPARE(replay.held, held);
		if (!held)
			return;
		QCOMPARE(replay.cut.startMs, fileStartMs);
		QCOMPARE(replay.cut.endMs, fileEndMs);
		QCOMPARE(replay.lateByMs, lateByMs);
		QCOMPARE(replay.shortByMs, shortByMs);
		QCOMPARE(int(replay.cut.chapters.size()), chapters);
		if (chapters)
			QCOMPARE(replay.cut.chapters.first().startMs, qint64(5500));
	}
};

QTEST_GUILESS_MAIN(ClipGrowingTest)
#include "test-clip-growing.moc"
