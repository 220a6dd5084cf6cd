// The notes writer's own behaviour: its thread, order, coalescing, waiting,
// and the file rules it carries across writes. Run with the slow-disk
// library preloaded (every sync and rename of a notes file takes 300 ms), so
// that a write is still running while the next ones arrive.

#include "tests/support/marker-builders.hpp"
#include "notes/notes-writer.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace tallyhook;

namespace {

QByteArray read(const QString &path)
{
	QFile file(path);
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A session of `marks` marks whose notes file is `path`.
NotesWriteRequest request(quint64 sessionId, const QString &path, int marks)
{
	NotesWriteRequest r;
	r.sessionId = sessionId;
	r.session.kind = SessionKind::Recording;
	r.session.recordingPath = QFileInfo(path).absolutePath() + "/rec.mkv";
	r.session.notesPath = path;
	r.session.started = QDateTime(QDate(2024, 5, 1), QTime(20, 0));
	r.session.active = true;
	for (int i = 0; i < marks; ++i)
		add(r.session, MarkerType::Mark, point(TimeQuality::Exact, 1000 * i, QString("mark %1").arg(i)));
	return r;
}

struct Recorder {
	explicit Recorder(NotesWriter &writer)
	{
		writer.onResult = [this](const NotesWriteResult &result) {
			results.append(result);
			threads.append(QThread::currentThread());
		};
	}
	QList<NotesWriteResult> results;
	QList<QThread *> threads;
};

} // namespace

class NotesWriterTest : public QObject {
	Q_OBJECT

private slots:
	void initTestCase()
	{
		if (!qEnvironmentVariableIsSet("LD_PRELOAD"))
			QSKIP("run through ctest, which preloads the slow disk");
	}

	// Writes arriving while one runs are coalesced into the newest; the
	// caller never waits, and results come back on its thread, in order.
	void coalescesWhileAWriteRuns()
	{
		QTemporaryDir dir;
		const QString path = dir.filePath("rec time notes.txt");
		NotesWriter writer;
		Recorder seen(writer);
		for (int marks = 1; marks <= 20; ++marks)
			writer.write(request(1, path, marks));
		// Nothing was written on this thread: every result is still to come.
		QCOMPARE(seen.results.size(), 0);
		// The results come back through this thread's event loop.
		QTRY_VERIFY_WITH_TIMEOUT(!seen.results.isEmpty(), 10000);
		QVERIFY(writer.flush(10000));
		// The first write (if the thread was quick enough to start it
		// alone) and one write of the newest text, never one per change;
		// a loaded machine that pauses this thread mid-loop may add a few.
		QVERIFY2(seen.results.size() < 10, qPrintable(QString::number(seen.results.size())));
		for (QThread *thread : seen.threads)
			QCOMPARE(thread, QThread::currentThread());
		QVERIFY(seen.results.first().ok && seen.results.first().firstWrite);
		QVERIFY(seen.results.last().ok);
		QCOMPARE(read(path), request(1, path, 20).session.documentText().toUtf8());
		// The writer's own file is no hand edit, however fast the writes come.
		QCOMPARE(QDir(dir.path()).entryList({"*hand edit*"}).size(), 0);
	}

	// Writes of two sessions are never merged, and the older file is written first.
	void sessionsKeepTheirOrder()
	{
		QTemporaryDir dir;
		const QString first = dir.filePath("a time notes.txt");
		const QString second = dir.filePath("b time notes.txt");
		NotesWriter writer;
		Recorder seen(writer);
		writer.write(request(1, first, 1));
		writer.write(request(1, first, 2));
		writer.write(request(2, second, 1));
		writer.write(request(2, second, 3));
		QVERIFY(writer.flush(10000));
		QList<quint64> ids;
		for (const NotesWriteResult &r : seen.results)
			ids.append(r.sessionId);
		QVERIFY2(std::is_sorted(ids.begin(), ids.end()), "a later session's result came first");
		QCOMPARE(ids.first(), quint64(1));
		QCOMPARE(ids.last(), quint64(2));
		QCOMPARE(read(first), request(1, first, 2).session.documentText().toUtf8());
		QCOMPARE(read(second), request(2, second, 3).session.documentText().toUtf8());
		QVERIFY(QFileInfo(first).lastModified() <= QFileInfo(second).lastModified());
	}

	// The writer keeps the file's baseline across writes: an edit made by
	// hand between two writes is kept aside once, and the next write is quiet.
	void handEditFoundAcrossWrites()
	{
		QTemporaryDir dir;
		const QString path = dir.filePath("rec time notes.txt");
		NotesWriter writer;
		Recorder seen(writer);
		writer.write(request(1, path, 1));
		QVERIFY(writer.flush(10000));
		QFile file(path);
		QVERIFY(file.open(QIODevice::Append));
		file.write("mine\r\n");
		file.close();
		const QByteArray edited = read(path);

		writer.write(request(1, path, 2));
		writer.write(request(1, path, 3));
		QVERIFY(writer.flush(10000));
		const QStringList copies = QDir(dir.path()).entryList({"*hand edit*"});
		QCOMPARE(copies.size(), 1);
		QCOMPARE(read(dir.filePath(copies.first())), edited);
		QCOMPARE(seen.results[1].handEditCopy, copies.first());
		QCOMPARE(read(path), request(1, path, 3).session.documentText().toUtf8());
	}

	// A file that cannot be written is reported, and the bookkeeping stays.
	void failureIsReported()
	{
		QTemporaryDir dir;
		QFile blocker(dir.filePath("blocker"));
		QVERIFY(blocker.open(QIODevice::WriteOnly));
		blocker.close();
		NotesWriter writer;
		Recorder seen(writer);
		writer.write(request(1, dir.filePath("blocker/rec time notes.txt"), 1));
		QVERIFY(writer.flush(10000));
		QCOMPARE(seen.results.size(), 1);
		QVERIFY(seen.results[0].attempted);
		QVERIFY(!seen.results[0].ok);
		QVERIFY(!seen.results[0].written);
		QCOMPARE(seen.results[0].size, qint64(-1));
	}

	// A move waits for the write before it, then moves what it wrote.
	void moveWaitsForThePendingWrite()
	{
		QTemporaryDir dir;
		const QString from = dir.filePath("rec time notes.txt");
		const QString to = dir.filePath("other/rec time notes.txt");
		NotesWriter writer;
		Recorder seen(writer);
		writer.write(request(1, from, 2));
		const NotesWriteResult moved = writer.move(request(1, from, 2), to, 10000);
		QVERIFY(moved.move);
		QVERIFY(moved.ok && moved.attempted);
		QCOMPARE(moved.path, to);
		QVERIFY(!QFile::exists(from));
		QCOMPARE(read(to), request(1, from, 2).session.documentText().toUtf8());
		QCOMPARE(seen.results.size(), 2);
	}

	// A wait that runs out says so; the write still lands afterwards.
	void flushIsBounded()
	{
		QTemporaryDir dir;
		const QString path = dir.filePath("rec time notes.txt");
		NotesWriter writer;
		writer.write(request(1, path, 1));
		QVERIFY(!writer.flush(50));
		QVERIFY(writer.flush(10000));
		QCOMPARE(read(path), request(1, path, 1).session.documentText().toUtf8());
	}

	// What is still queued when the writer goes is still written. The
	// destructor waits a bounded time; on this slow disk the two writes may
	// outlast it, and the thread it lets go finishes them.
	void destructionWritesWhatIsQueued()
	{
		QTemporaryDir dir;
		const QString path = dir.filePath("rec time notes.txt");
		{
			NotesWriter writer;
			for (int marks = 1; marks <= 5; ++marks)
				writer.write(request(1, path, marks));
		}
		QTRY_COMPARE_WITH_TIMEOUT(read(path), request(1, path, 5).session.documentText().toUtf8(), 10000);
	}
};

QTEST_GUILESS_MAIN(NotesWriterTest)
#include "test-notes-writer.moc"
