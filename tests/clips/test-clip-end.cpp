// Where a clip ends: in recordings with x264's B-frame pyramid (frames shown
// in another order than they are decoded), END on every frame of a stretch,
// timed as the plug-in times a press (the frame's time truncated to whole
// milliseconds). The clip's last frame shown is the frame at END, or one of
// the few after it the reordering brings along.

#include "clips/clip-files.hpp"
#include "tests/clips/recording-maker.hpp"

#include <QTemporaryDir>
#include <QtTest>

using namespace tallyhook;

namespace {

constexpr int frameRate = 30;
constexpr int side = 64;
constexpr int keyframeFrame = 60; // START's keyframe (one every 2 s)

qint64 frameMs(int frame)
{
	return qint64(frame) * 1000 / frameRate;
}

// The number each frame shows (see recording-maker.hpp), in the order a
// player shows them; empty when ffmpeg cannot decode the file.
QList<int> shownNumbers(const QString &path, QString *errors)
{
	QTemporaryDir dir;
	const QString raw = dir.filePath("frames.yuv");
	*errors = runFfmpeg(
		{"-i", path, "-map", "0:v", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", raw});
	QFile file(raw);
	QList<int> numbers;
	if (!errors->isEmpty() || !file.open(QIODevice::ReadOnly))
		return numbers;
	const QByteArray bytes = file.readAll();
	const int frameBytes = side * side * 3 / 2;
	for (int at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
		const int luma = quint8(bytes[at + side * side / 2 + side / 2]);
		const int blue = quint8(bytes[at + side * side + side * side / 8 + side / 4]);
		numbers.append(qRound((luma - 16) / 4.0) + 50 * qRound((blue - 64) / 8.0));
	}
	return numbers;
}

} // namespace

class ClipEndTest : public QObject {
	Q_OBJECT

	QTemporaryDir dir;

private slots:
	void initTestCase() { QVERIFY(dir.isValid()); }

	void lastFrameIsTheFrameAtEnd_data()
	{
		QTest::addColumn<QString>("container");
		QTest::addColumn<QStringList>("encoder"); // x264's settings
		QTest::addColumn<int>("firstEnd");        // END on each frame from here
		QTest::addColumn<int>("lastEnd");         // to here

		const QStringList pyramid{"-preset", "veryfast", "-bf", "3", "-x264-params", "b-pyramid=normal"};
		const QStringList fixedPyramid = pyramid + QStringList{"-b_strategy", "0"};
		QTest::newRow("mkv, veryfast") << "mkv" << pyramid << 100 << 160;
		QTest::newRow("mp4, veryfast") << "mp4" << pyramid << 100 << 160;
		QTest::newRow("mkv, always 3 B-frames") << "mkv" << fixedPyramid << 100 << 130;
		QTest::newRow("mp4, always 3 B-frames") << "mp4" << fixedPyramid << 100 << 130;
	}

	void lastFrameIsTheFrameAtEnd()
	{
		QFETCH(QString, container);
		QFETCH(QStringList, encoder);
		QFETCH(int, firstEnd);
		QFETCH(int, lastEnd);
		const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-');
		const QString recording = dir.filePath(name + "." + container);
		// The frame source's moving picture keeps x264 choosing B-frames.
		const QString made = runFfmpeg(frameSource(8) + QStringList{"-map", "0:v"} + frameCodecs() + encoder +
					       QStringList{"-an", recording});
		QVERIFY2(made.isEmpty(), qPrintable(made));

		Session session = clipSession(recording, {});
		for (int end = firstEnd; end <= lastEnd; ++end)
			add(session, MarkerType::Clip, point(TimeQuality::Exact, frameMs(keyframeFrame + 5)),
			    point(TimeQuality::Exact, frameMs(end)));
		ClipProgress progress;
		const ClipFilesResult result =
			cutClipFiles(planClipFiles(session, dir.filePath(name + " clips")), progress);
		QVERIFY(result.ok());
		QCOMPARE(result.written.size(), lastEnd - firstEnd + 1);

		QStringList wrong;
		for (int end = firstEnd; end <= lastEnd; ++end) {
			const ClipWritten &clip = result.written[end - firstEnd];
			QString errors;
			const QList<int> numbers = shownNumbers(clip.path, &errors);
			QVERIFY2(errors.isEmpty(), qPrintable(errors));
			QVERIFY(!numbers.isEmpty());
			QCOMPARE(numbers.first(), keyframeFrame);
			// Every frame from the keyframe on, in order.
			for (int i = 0; i < numbers.size(); ++i)
				QCOMPARE(numbers[i], keyframeFrame + i);
			// At most the frames -bf 3 reorders past END.
			if (numbers.last() < end || numbers.last() > end + 3)
				wrong.append(QStringLiteral("END at frame %1 (%2 ms): last frame %3")
						     .arg(end)
						     .arg(frameMs(end))
						     .arg(numbers.last()));
		}
		QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
	}
};

QTEST_GUILESS_MAIN(ClipEndTest)
#include "test-clip-end.moc"
