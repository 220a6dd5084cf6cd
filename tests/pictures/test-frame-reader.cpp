// The frame reader on recordings made at test time whose frames carry their
// number: the picture at a time is the frame shown at that time, in every
// container OBS records in, from 8K and from 10-bit video; bad files give no
// picture and the reason.

#include "pictures/frame-reader.hpp"
#include "tests/clips/recording-maker.hpp"
#include "tests/pictures/frame-number.hpp"

#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace tallyhook;

Q_DECLARE_METATYPE(tallyhook::PictureFailureKind)

namespace {

// The middle of frame `n` at 30 fps, in ms.
qint64 middleOf(int n)
{
	return (n * 1000 + 500) / 30;
}

} // namespace

class FrameReaderTest : public QObject {
	Q_OBJECT

	QTemporaryDir dir;

	QString recording(const QString &name, int seconds, const QStringList &extra = {})
	{
		const QString path = dir.filePath(name);
		if (!QFileInfo::exists(path)) {
			// FLV holds one audio track.
			const QString made =
				path.endsWith(".flv")
					? runFfmpeg(frameSource(seconds) + QStringList{"-map", "0", "-map", "1"} +
						    frameCodecs() + extra + QStringList{path})
					: makeRecording(path, seconds, extra);
			if (!made.isEmpty())
				qWarning("%s", qPrintable(made));
		}
		return path;
	}

private slots:
	void theFrameAtATime_data()
	{
		QTest::addColumn<QString>("name");
		QTest::addColumn<QStringList>("extra");
		const QStringList containers{"rec.mkv", "rec.mp4", "rec.mov", "rec.flv", "rec.ts"};
		for (const QString &name : containers) {
			QTest::newRow(qPrintable(name)) << name << QStringList();
		}
		// As OBS 30's Hybrid MP4 looks to a reader once it is finished: fragments.
		QTest::newRow("fragmented mp4")
			<< "frag.mp4" << QStringList{"-movflags", "frag_keyframe+empty_moov+default_base_moof"};
	}

	// Frames across keyframes (every 2 s) and B-frames, both ends, and one
	// reader asked for times in any order.
	void theFrameAtATime()
	{
		QFETCH(QString, name);
		QFETCH(QStringList, extra);
		const QString path = recording(name, 6, extra);
		FrameReader reader;
		const PictureFailure opened = reader.open(path);
		QVERIFY2(!opened.failed(), qPrintable(opened.detail));
		for (const int frame : {0, 1, 29, 59, 60, 61, 119, 150, 179, 62, 3, 120}) {
			Picture picture;
			const PictureFailure read = reader.read(middleOf(frame), &picture);
			QVERIFY2(
				!read.failed(),
				qPrintable(QString("frame %1: %2 %3").arg(frame).arg(int(read.kind)).arg(read.detail)));
			QCOMPARE(shownFrameNumber(picture.jpeg), frame);
			QCOMPARE(picture.width, 64);
			QCOMPARE(picture.height, 64);
			QVERIFY(qAbs(picture.frameMs - frame * 1000 / 30) <= 1);
		}
		// Just past the last frame still shows it; past the end by far does not.
		Picture last;
		QVERIFY(!reader.read(6100, &last).failed());
		QCOMPARE(shownFrameNumber(last.jpeg), 179);
		Picture none;
		const PictureFailure past = reader.read(60000, &none);
		QCOMPARE(past.kind, PictureFailureKind::PastEnd);
		QCOMPARE(past.detail, QStringLiteral("00:00:06"));
		QVERIFY(none.isNull());
	}

	// An mkv that OBS did not finish (a crash, or still being written): no
	// cues, the last cluster cut off; or no duration and no cues at all. The
	// frames are read as ever.
	void unfinishedMkv()
	{
		QFile whole(recording("rec.mkv", 6));
		QVERIFY(whole.open(QIODevice::ReadOnly));
		const QByteArray bytes = whole.readAll();
		const QString path = dir.filePath("unfinished.mkv");
		QFile cut(path);
		QVERIFY(cut.open(QIODevice::WriteOnly));
		cut.write(bytes.left(bytes.size() * 3 / 4));
		cut.close();
		// As OBS writes it: no duration and no cues until the end (a live mkv).
		const QString live = recording("live.mkv", 6, {"-live", "1"});
		for (const QString &file : {path, live}) {
			FrameReader reader;
			QVERIFY(!reader.open(file).failed());
			for (const int frame : {100, 0, 61, 29, 119, 60}) {
				Picture picture;
				const PictureFailure read = reader.read(middleOf(frame), &picture);
				QVERIFY2(!read.failed(),
					 qPrintable(QString("frame %1: %2").arg(frame).arg(int(read.kind))));
				QCOMPARE(shownFrameNumber(picture.jpeg), frame);
			}
		}
		// A time a few frames past what a live mkv holds so far is not its
		// last frame: the picture is not there yet.
		FrameReader reader;
		QVERIFY(!reader.open(live).failed());
		Picture picture;
		QCOMPARE(reader.read(6100, &picture).kind, PictureFailureKind::PastEnd);
		QVERIFY(!reader.read(middleOf(179), &picture).failed());
		QCOMPARE(shownFrameNumber(picture.jpeg), 179);
	}

	// An mp4 whose video counts in frames (1/30 s, as OBS's Hybrid MP4 may):
	// frame n begins at n / 30 s, mostly inside a millisecond. The
	// millisecond before that is still frame n - 1, the one after is n.
	void coarseTimeBase()
	{
		const QString path = recording("coarse.mp4", 6, {"-video_track_timescale", "30"});
		FrameReader reader;
		QVERIFY(!reader.open(path).failed());
		for (const int frame : {1, 2, 29, 61, 100, 179}) {
			const qint64 before = frame * 1000 / 30; // rounded down: frame n - 1 is shown
			for (const auto &[ms, shown] :
			     {std::pair<qint64, int>{before, frame - 1}, {before + 1, frame}}) {
				Picture picture;
				QVERIFY(!reader.read(ms, &picture).failed());
				QVERIFY2(shownFrameNumber(picture.jpeg) == shown,
					 qPrintable(QString("%1 ms: frame %2, not %3")
							    .arg(ms)
							    .arg(shownFrameNumber(picture.jpeg))
							    .arg(shown)));
			}
		}
	}

	// A Hybrid MP4 while OBS writes it: fragments (a keyframe every 2 s
	// begins one), the last one written whole, no fragment index at the end.
	// FFmpeg gives it the duration of what is there, but it is still being
	// written: a time after its last frame is not that frame.
	void fragmentedMp4BeingWritten()
	{
		QFile whole(recording("frag.mp4", 6, {"-movflags", "frag_keyframe+empty_moov+default_base_moof"}));
		QVERIFY(whole.open(QIODevice::ReadOnly));
		const QByteArray bytes = whole.readAll();
		// Up to the end of the second fragment's mdat: frames 0 to 119.
		qint64 end = 0;
		for (qint64 at = 0, mdats = 0; at + 8 <= bytes.size() && mdats < 2;) {
			const qint64 size = qFromBigEndian<quint32>(bytes.constData() + at);
			QVERIFY(size >= 8);
			mdats += bytes.mid(int(at) + 4, 4) == "mdat";
			at += size;
			end = at;
		}
		const QString path = dir.filePath("growing.mp4");
		QFile growing(path);
		QVERIFY(growing.open(QIODevice::WriteOnly));
		growing.write(bytes.left(int(end)));
		growing.close();
		FrameReader reader;
		QVERIFY(!reader.open(path).failed());
		for (const int frame : {119, 61, 0}) {
			Picture picture;
			QVERIFY(!reader.read(middleOf(frame), &picture).failed());
			QCOMPARE(shownFrameNumber(picture.jpeg), frame);
		}
		Picture later;
		QCOMPARE(reader.read(middleOf(119) + 500, &later).kind, PictureFailureKind::PastEnd);
		QVERIFY(later.isNull());
	}

	// At 29.97 and 59.94 fps an mkv's milliseconds round each frame's time:
	// frames are 33 or 34 ms apart (16 or 17). In a live mkv (no duration)
	// whose last frame's span is a long one, its last millisecond still shows
	// it; whose span is a short one, the next frame's first millisecond is not
	// that frame (not written yet). 179 frames: the last, 178, is of the kind.
	void lastFrameOfALiveMkv_data()
	{
		QTest::addColumn<int>("rate"); // frames per 1001 s
		QTest::addColumn<int>("span"); // of frame 178, in ms
		QTest::newRow("29.97 fps") << 30000 << 34;
		QTest::newRow("59.94 fps") << 60000 << 16;
	}

	void lastFrameOfALiveMkv()
	{
		QFETCH(int, rate);
		QFETCH(int, span);
		const QString path = dir.filePath(QString("live %1.mkv").arg(rate));
		const QString made = runFfmpeg(
			{"-f", "lavfi", "-i",
			 QString("color=black:size=64x64:rate=%1/1001,geq=lum='16+mod(N,50)*4':cb='64+floor(N/50)*8':cr=128")
				 .arg(rate),
			 "-frames:v", "179", "-c:v", "libx264", "-crf", "5", "-g", "60", "-bf", "2", "-live", "1",
			 path});
		QVERIFY2(made.isEmpty(), qPrintable(made));
		// Where frame n begins in the file: its time rounded to the millisecond.
		const auto startOf = [rate](qint64 n) {
			return (n * 1001000 * 2 + rate) / (2 * rate);
		};
		QCOMPARE(startOf(179) - startOf(178), qint64(span));
		FrameReader reader;
		QVERIFY(!reader.open(path).failed());
		for (const qint64 ms : {startOf(178), startOf(179) - 1}) {
			Picture picture;
			const PictureFailure read = reader.read(ms, &picture);
			QVERIFY2(!read.failed(), qPrintable(QString("%1 ms: %2").arg(ms).arg(int(read.kind))));
			QCOMPARE(shownFrameNumber(picture.jpeg), 178);
		}
		Picture next;
		QCOMPARE(reader.read(startOf(179), &next).kind, PictureFailureKind::PastEnd);
		QVERIFY(next.isNull());
	}

	// Big and deep video gives a small picture of the right shape and frame.
	void bigAndDeepVideo_data()
	{
		QTest::addColumn<QString>("size");
		QTest::addColumn<QStringList>("codec");
		QTest::addColumn<int>("height");
		QTest::newRow("8K h264") << "7680x4320"
					 << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-g", "30"} << 90;
		QTest::newRow("10-bit h264")
			<< "1280x720" << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p10le", "-g", "30"} << 90;
		QTest::newRow("10-bit hevc")
			<< "1920x1080" << QStringList{"-c:v",        "libx265",      "-pix_fmt",
						      "yuv420p10le", "-x265-params", "keyint=30:log-level=error"}
			<< 90;
		QTest::newRow("portrait")
			<< "720x1280" << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-g", "30"} << 284;
	}

	void bigAndDeepVideo()
	{
		QFETCH(QString, size);
		QFETCH(QStringList, codec);
		QFETCH(int, height);
		const QString path =
			dir.filePath(QString("big %1 %2.mkv").arg(size, codec.join(' ').section(' ', 3, 3)));
		const QString made = runFfmpeg(
			QStringList{
				"-f", "lavfi", "-i",
				"color=black:size=" + size +
					":rate=30:duration=2,geq=lum='16+mod(N,50)*4':cb='64+floor(N/50)*8':cr=128"} +
			codec + QStringList{path});
		QVERIFY2(made.isEmpty(), qPrintable(made));
		Picture picture;
		const PictureFailure read = readPicture(path, middleOf(45), &picture);
		QVERIFY2(!read.failed(), qPrintable(read.detail));
		QCOMPARE(picture.width, 160);
		QCOMPARE(picture.height, height);
		QCOMPARE(QImage::fromData(picture.jpeg, "JPEG").size(), QSize(160, height));
		QCOMPARE(shownFrameNumber(picture.jpeg), 45);
		QVERIFY(picture.jpeg.size() < 20000);
	}

	// Files that give no picture, and why.
	void badFiles_data()
	{
		QTest::addColumn<QString>("name");
		QTest::addColumn<QByteArray>("contents");
		QTest::addColumn<PictureFailureKind>("kind");
		QTest::newRow("missing") << "missing.mkv" << QByteArray() << PictureFailureKind::RecordingMissing;
		QTest::newRow("text") << "text.mkv" << QByteArray("not a video at all\n").repeated(100)
				      << PictureFailureKind::NotAVideo;
		QTest::newRow("empty") << "empty.mkv" << QByteArray("") << PictureFailureKind::NotAVideo;
		QTest::newRow("audio only") << "audio.m4a" << QByteArray("audio") << PictureFailureKind::NotAVideo;
		QTest::newRow("video frames garbled")
			<< "garbled.mkv" << QByteArray("garble") << PictureFailureKind::Undecodable;
		QTest::newRow("folder") << "folder.mkv" << QByteArray("folder") << PictureFailureKind::NotAVideo;
	}

	void badFiles()
	{
		QFETCH(QString, name);
		QFETCH(QByteArray, contents);
		QFETCH(PictureFailureKind, kind);
		const QString path = dir.filePath(name);
		if (contents == "audio") {
			QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "sine=duration=2", "-c:a", "aac", path}).isEmpty());
		} else if (contents == "folder") {
			QVERIFY(QDir().mkpath(path));
		} else if (contents == "garble") {
			// The container stands, every byte of the video's frames is noise.
			QVERIFY(runFfmpeg({"-i", recording("rec.mkv", 6), "-map", "0:v", "-c", "copy", "-bsf:v",
					   "noise=amount=1", path})
					.isEmpty());
		} else if (kind != PictureFailureKind::RecordingMissing) {
			QFile out(path);
			QVERIFY(out.open(QIODevice::WriteOnly));
			out.write(contents);
		}
		Picture picture;
		const PictureFailure read = readPicture(path, 1000, &picture);
		QCOMPARE(int(read.kind), int(kind));
		QVERIFY(picture.isNull());
	}
};

QTEST_GUILESS_MAIN(FrameReaderTest)
#include "test-frame-reader.moc"
