// What the clip files of a session are (planClipFiles) and how their result
// is told in English (englishClipFilesReport).

#include "clips/clip-files.hpp"
#include "tests/support/marker-builders.hpp"

#include <QTemporaryDir>
#include <QtTest>

using namespace tallyhook;

Q_DECLARE_METATYPE(Session)
Q_DECLARE_METATYPE(ExportFailureKind)
Q_DECLARE_METATYPE(ClipFilesResult)

namespace {

TimePoint exact(qint64 seconds, const QString &note = QString())
{
	return point(TimeQuality::Exact, seconds * 1000, note);
}

TimePoint estimated(qint64 seconds)
{
	return point(TimeQuality::Estimated, seconds * 1000);
}

TimePoint unknown()
{
	return point(TimeQuality::Unknown, 0);
}

Session recordingSession(const QString &recording = QStringLiteral("/videos/rec.mkv"),
			 const QString &notes = QStringLiteral("/notes/rec time notes.txt"))
{
	Session session;
	session.recordingPath = recording;
	session.notesPath = notes;
	return session;
}

// "Clip 1 [rec Clip 1 note.mkv] 5000-9000 ~: Clip 1: note@5000 | Mark 1: in@6000"
QStringList cutTexts(const ClipPlan &plan)
{
	QStringList texts;
	for (const ClipCut &cut : plan.cuts) {
		QStringList chapters;
		for (const ClipChapter &chapter : cut.chapters)
			chapters << QStringLiteral("%1@%2").arg(chapter.title).arg(chapter.startMs);
		texts << QStringLiteral("%1 [%2] %3-%4%5: %6 | %7")
				 .arg(cut.label, cut.fileName)
				 .arg(cut.startMs)
				 .arg(cut.endMs)
				 .arg(cut.estimated ? QStringLiteral(" ~") : QString())
				 .arg(cut.title, chapters.join(QStringLiteral(", ")));
	}
	return texts;
}

QStringList leftOutTexts(const QList<LeftOutMarker> &leftOut)
{
	QStringList texts;
	for (const LeftOutMarker &marker : leftOut)
		texts << QStringLiteral("%1 %2").arg(marker.label).arg(int(marker.reason));
	return texts;
}

QString leftOut(const QString &label, LeftOutReason reason)
{
	return QStringLiteral("%1 %2").arg(label).arg(int(reason));
}

ClipWritten written(const QString &label, qint64 startMs, qint64 cutStartMs)
{
	return {label, "/out/" + label + ".mkv", startMs, cutStartMs, startMs + 10000, false, false, 0};
}

} // namespace

class ClipPlanTest : public QObject {
	Q_OBJECT

private slots:
	void plans_data()
	{
		QTest::addColumn<Session>("session");
		QTest::addColumn<QStringList>("cuts");
		QTest::addColumn<QStringList>("leftOut");
		QTest::addColumn<ExportFailureKind>("failure");

		Session both = recordingSession();
		add(both, MarkerType::Clip, exact(5, "boss"), exact(9, "down"));
		add(both, MarkerType::Mark, exact(6, "in"));
		add(both, MarkerType::Mark, exact(1, "before"));
		add(both, MarkerType::Clip, exact(8), estimated(20));
		add(both, MarkerType::Mark, exact(8, "shared"));
		add(both, MarkerType::Mark, exact(20, "at the end"));
		QTest::newRow("marks become chapters of every clip that holds them")
			<< both
			<< QStringList{QString::fromUtf8("Clip 1 [rec Clip 1 boss \xe2\x86\x92 down.mkv] 5000-9000: "
							 "Clip 1: boss \xe2\x86\x92 down | Mark 2: in@6000, "
							 "Mark 3: shared@8000"),
				       "Clip 2 [rec Clip 2.mkv] 8000-20000 ~: ~Clip 2 | Mark 3: shared@8000"}
			<< QStringList{leftOut("Mark 1", LeftOutReason::OutsideEveryClip),
				       leftOut("Mark 4", LeftOutReason::OutsideEveryClip)}
			<< ExportFailureKind::None;

		Session unplaced = recordingSession();
		add(unplaced, MarkerType::Clip, exact(5), TimePoint(), true);
		add(unplaced, MarkerType::Clip, unknown(), exact(9));
		add(unplaced, MarkerType::Clip, exact(30), exact(30));
		add(unplaced, MarkerType::Clip, exact(40), exact(50));
		add(unplaced, MarkerType::Mark, unknown());
		QTest::newRow("open, unknown and empty clips get no file")
			<< unplaced << QStringList{"Clip 4 [rec Clip 4.mkv] 40000-50000: Clip 4 | "}
			<< QStringList{leftOut("Clip 1", LeftOutReason::ClipOpen),
				       leftOut("Clip 2", LeftOutReason::StartUnknown),
				       leftOut("Mark 1", LeftOutReason::TimeUnknown),
				       leftOut("Clip 3", LeftOutReason::ShorterThanAFrame)}
			<< ExportFailureKind::None;

		Session marksOnly = recordingSession();
		add(marksOnly, MarkerType::Mark, exact(3));
		QTest::newRow("no clip") << marksOnly << QStringList()
					 << QStringList{leftOut("Mark 1", LeftOutReason::OutsideEveryClip)}
					 << ExportFailureKind::NoClipToCut;

		Session stream = recordingSession(QString());
		stream.kind = SessionKind::Stream;
		add(stream, MarkerType::Clip, exact(1), exact(2));
		QTest::newRow("a stream that was not recorded")
			<< stream << QStringList() << QStringList() << ExportFailureKind::NoVideoToCut;
		QTest::newRow("no markers")
			<< recordingSession() << QStringList() << QStringList() << ExportFailureKind::NoMarkers;
		Session lost = recordingSession();
		add(lost, MarkerType::Clip, unknown(), unknown());
		QTest::newRow("nothing placeable")
			<< lost << QStringList() << QStringList{leftOut("Clip 1", LeftOutReason::StartAndEndUnknown)}
			<< ExportFailureKind::NothingPlaceable;
	}

	void plans()
	{
		QFETCH(Session, session);
		QFETCH(QStringList, cuts);
		QFETCH(QStringList, leftOut);
		QFETCH(ExportFailureKind, failure);
		const ClipPlan plan = planClipFiles(session);
		QCOMPARE(plan.failure.kind, failure);
		QCOMPARE(cutTexts(plan), cuts);
		QCOMPARE(leftOutTexts(plan.leftOut), leftOut);
	}

	void folders()
	{
		Session session = recordingSession();
		add(session, MarkerType::Clip, exact(1), exact(2));
		QCOMPARE(planClipFiles(session).folder, QStringLiteral("/notes/rec clips"));
		QCOMPARE(planClipFiles(session, "/elsewhere").folder, QStringLiteral("/elsewhere"));
		QCOMPARE(planClipFiles(session).recordingPath, QStringLiteral("/videos/rec.mkv"));
		session.notesPath.clear();
		QCOMPARE(planClipFiles(session).folder, QStringLiteral("/videos/rec clips"));
	}

	// A recording not where the notes file says, but beside the notes file:
	// the two were moved together.
	void recordingMovedWithItsNotes()
	{
		QTemporaryDir dir;
		QVERIFY(dir.isValid());
		Session session = recordingSession(QStringLiteral("/gone/rec.mp4"), dir.filePath("rec time notes.txt"));
		add(session, MarkerType::Clip, exact(1), exact(2));
		QCOMPARE(planClipFiles(session).recordingPath, QStringLiteral("/gone/rec.mp4"));
		QFile moved(dir.filePath("rec.mp4"));
		QVERIFY(moved.open(QIODevice::WriteOnly));
		moved.close();
		QCOMPARE(planClipFiles(session).recordingPath, dir.filePath("rec.mp4"));
		QCOMPARE(planClipFiles(session).cuts.first().fileName, QStringLiteral("rec Clip 1.mp4"));
	}

	void reports_data()
	{
		QTest::addColumn<ClipFilesResult>("result");
		QTest::addColumn<QStringList>("lines");

		ClipFilesResult starts;
		starts.written = {written("Clip 1", 10000, 8600), written("Clip 2", 5000, 5000),
				  written("Clip 3", 5000, 4970), written("Clip 4", 1000, 1600)};
		QTest::newRow("where each clip starts")
			<< starts
			<< QStringList{
				   "Clip 1 starts 1.4 s before its START, at a keyframe",
				   "Clip 2 starts at its START, at a keyframe",
				   "Clip 3 starts at its START, at a keyframe",
				   "Clip 4 starts 0.6 s after its START, at the recording's first keyframe after it"};

		ClipFilesResult honest;
		ClipWritten estimatedClip = written("Clip 2", 3000, 2000);
		estimatedClip.estimated = true;
		ClipWritten shortClip = written("Clip 3", 60000, 60000);
		shortClip.endCutShort = true;
		shortClip.endMs = 3723000;
		shortClip.chaptersNotHeld = 2;
		honest.written = {estimatedClip, shortClip};
		honest.leftOut = {{"Clip 1", LeftOutReason::ClipOpen}};
		honest.recordingCutShort = true;
		honest.streamsLeftOut = {{3, "subrip"}};
		honest.afterTheEnd = QStringList{"Clip 4", "Clip 5"};
		QTest::newRow("everything a cut can say")
			<< honest
			<< QStringList{
				   "Left out 1 marker: the clip is still open (Clip 1)",
				   "The recording was not finished (as when OBS stops suddenly): it was read as far "
				   "as it could be read",
				   "Left out stream 3 (subrip): the clips' container cannot hold it",
				   "No file for Clip 4, Clip 5: the recording has no video from its START on",
				   "Clip 2 starts 1.0 s before its START, at a keyframe",
				   "Clip 2 is cut at an estimated time (~), as it stands",
				   "Clip 3 starts at its START, at a keyframe",
				   "Clip 3 ends at 01:02:03, where the recording ends, before its END",
				   "Clip 3: its file's container holds no chapters; 2 marks are inside it"};

		ClipFilesResult refused;
		refused.planFailure.kind = ExportFailureKind::NoClipToCut;
		refused.leftOut = {{"Mark 1", LeftOutReason::OutsideEveryClip}};
		QTest::newRow("refused plan")
			<< refused
			<< QStringList{"There is no clip with a known start and end to cut.",
				       "Left out 1 marker: the mark is outside every clip (Mark 1)"};

		const auto failed = [](ClipFailureKind kind, const QString &path, const QString &container) {
			ClipFilesResult result;
			result.failure = clipFailure(kind, QStringLiteral("Clip 2"), path, container);
			return result;
		};
		QTest::newRow("missing") << failed(ClipFailureKind::RecordingMissing, "/v/rec.mkv", "")
					 << QStringList{
						    "The recording is not at /v/rec.mkv (nor beside the notes file): "
						    "was it moved or deleted?"};
		QTest::newRow("not a video at all") << failed(ClipFailureKind::NotAVideo, "/v/rec.mkv", "")
						    << QStringList{"/v/rec.mkv is not a video that can be read."};
		QTest::newRow("no video inside") << failed(ClipFailureKind::NotAVideo, "/v/rec.mkv", "mkv")
						 << QStringList{"/v/rec.mkv holds no video (its container is mkv)."};
		QTest::newRow("container")
			<< failed(ClipFailureKind::ContainerNotWritable, "/v/rec.m3u8", "hls")
			<< QStringList{"The container of /v/rec.m3u8, hls, cannot be written back; clips "
				       "are cut from mkv, mp4, mov, flv and ts recordings."};
		QTest::newRow("index") << failed(ClipFailureKind::IndexMissing, "/v/rec.mp4", "mp4")
				       << QStringList{"/v/rec.mp4 (mp4) has no index (moov), as when OBS stops before "
						      "it finishes the file: it cannot be cut."};
		ClipFilesResult refusedPacket = failed(ClipFailureKind::MuxerRefused, "/out/rec Clip 2.mkv", "");
		refusedPacket.failure.reason = "Invalid argument (stream 0, pts 900, dts 1000)";
		QTest::newRow("muxer refused")
			<< refusedPacket
			<< QStringList{"Clip 2 could not be cut into /out/rec Clip 2.mkv: FFmpeg's muxer refused it "
				       "(Invalid argument (stream 0, pts 900, dts 1000)); no part of it is left."};
		QTest::newRow("plain mp4 while recording")
			<< failed(ClipFailureKind::NotWhileRecording, "/v/rec.mp4", "mp4")
			<< QStringList{"/v/rec.mp4 is a plain mp4 that OBS is still writing: it has no index until the "
				       "recording stops, so its clips are cut after the stop. To cut clips while "
				       "recording, choose mkv or Hybrid MP4 in OBS's output settings."};
		ClipFilesResult noRoom = failed(ClipFailureKind::NoRoom, "/out", "");
		noRoom.failure.neededBytes = 350 * 1000 * 1000;
		noRoom.failure.freeBytes = 2100LL * 1000 * 1000;
		noRoom.failure.marginBytes = 2000LL * 1000 * 1000;
		QTest::newRow("no room")
			<< noRoom
			<< QStringList{"Clip 2 was not cut: after its 350 MB the disk of /out would keep 1.8 GB free, "
				       "less than the 2.0 GB kept for the recording."};
		ClipFilesResult full = failed(ClipFailureKind::DiskFull, "/out/rec Clip 2.mkv", "");
		full.written = {written("Clip 1", 1000, 1000)};
		QTest::newRow("disk full after a clip")
			<< full
			<< QStringList{
				   "The disk is full: Clip 2 was not written to /out/rec Clip 2.mkv, and no part of "
				   "it is left.",
				   "Clip 1 starts at its START, at a keyframe"};
		QTest::newRow("write") << failed(ClipFailureKind::WriteFailed, "/out/rec Clip 2.mkv", "")
				       << QStringList{
						  "Clip 2 could not be written to /out/rec Clip 2.mkv; no part of it "
						  "is left."};
		QTest::newRow("cancelled") << failed(ClipFailureKind::Cancelled, "", "")
					   << QStringList{"Cancelled while cutting Clip 2; no part of it is left."};
	}

	void reports()
	{
		QFETCH(ClipFilesResult, result);
		QFETCH(QStringList, lines);
		QCOMPARE(englishClipFilesReport(result), lines);
	}
};

QTEST_GUILESS_MAIN(ClipPlanTest)
#include "test-clip-plan.moc"
