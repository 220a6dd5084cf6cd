/*
 * Checks where a session puts its notes file, when it writes it and what it does when the user or
 * the file system gets in the way. The writing tests start a session on the fake host, change its
 * markers and compare the bytes on disk with documentText(), so the file has to match the model
 * exactly. Between two changes they edit, delete or block the file, and the next change shows how
 * the save reacts. Messages and log lines are cleared just before the step under test where their
 * number matters.
 */
#include "tests/support/log-cause.hpp"
#include "tests/session/session-fixture.hpp"

#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>

using namespace tallyhook;

namespace {

// Edits the notes file as a text editor would; gives the edited bytes.
QByteArray appendByHand(const QString &notes, const QByteArray &text)
{
	QFile file(notes);
	if (file.open(QIODevice::Append))
		file.write(text);
	// Closing flushes the added text, so the read below returns the old content together with the
	// addition.
	file.close();
	if (!file.open(QIODevice::ReadOnly))
		return QByteArray();
	return file.readAll();
}

} // namespace

class NotesFileTest : public QObject {
	Q_OBJECT

private slots:
	void profileRecordingFolder_data()
	{
		QTest::addColumn<QString>("mode");
		QTest::addColumn<QString>("recType");
		QTest::addColumn<QString>("usedKey"); // section/key that holds the folder, or empty for movies
		QTest::newRow("advanced standard") << "Advanced"
						   << "Standard"
						   << "AdvOut/RecFilePath";
		// An empty recType leaves RecType unset in the profile; the standard recording path is
		// expected then.
		QTest::newRow("advanced any case") << "aDvAnCeD"
						   << ""
						   << "AdvOut/RecFilePath";
		QTest::newRow("ffmpeg any case") << "Advanced"
						 << "ffMPEG"
						 << "AdvOut/FFFilePath";
		// RecType says FFmpeg here, yet it must not count outside the advanced mode.
		QTest::newRow("simple") << "Simple"
					<< "FFmpeg"
					<< "SimpleOutput/FilePath";
		QTest::newRow("unknown mode is simple") << "Weird"
							<< ""
							<< "SimpleOutput/FilePath";
		// The "-" is no mode name: the test turns it into a host without a profile.
		QTest::newRow("no profile") << "-"
					    << ""
					    << "";
	}
	void profileRecordingFolder()
	{
		QFETCH(QString, mode);
		QFETCH(QString, recType);
		QFETCH(QString, usedKey);
		SessionFixture f;
		fake::reset();
		const QStringList keys{"AdvOut/RecFilePath", "AdvOut/FFFilePath", "SimpleOutput/FilePath"};
		// Every key gets an existing folder of its own, so the returned path tells which key was
		// read. "AdvOut/RecFilePath" becomes the folder "AdvOut-RecFilePath", section "AdvOut" and
		// key "RecFilePath".
		for (const QString &key : keys) {
			const QString folder = f.path(QString(key).replace('/', '-'));
			QDir().mkpath(folder);
			fake::setProfileValue(key.section('/', 0, 0).toUtf8(), key.section('/', 1).toUtf8(), folder);
		}
		if (mode == "-")
			fake::setNoProfile(true);
		else
			fake::setProfileValue("Output", "Mode", mode);
		if (!recType.isEmpty())
			fake::setProfileValue("AdvOut", "RecType", recType);

		const QString expected = usedKey.isEmpty()
						 ? QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)
						 : f.path(QString(usedKey).replace('/', '-'));
		QCOMPARE(SessionSettings::profileRecordingFolder(), expected);

		// A configured folder that does not exist falls back to the movies folder.
		if (!usedKey.isEmpty()) {
			// Only reached with a key: without one, `expected` is the movies folder itself, which
			// must not be deleted.
			QDir(expected).removeRecursively();
			QCOMPARE(SessionSettings::profileRecordingFolder(),
				 QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
		}
	}

	void notesFileNames_data()
	{
		QTest::addColumn<int>("kind");
		QTest::addColumn<QString>("recording"); // file name in the temp folder, or empty
		QTest::addColumn<QStringList>("existing");
		QTest::addColumn<QString>("expected");
		QTest::newRow("beside recording") << int(SessionKind::Recording) << "2024-05-01 20-15-00.mkv"
						  << QStringList() << "2024-05-01 20-15-00 time notes.txt";
		// The plain name and "(2)" both exist, so the search has to go on to "(3)".
		QTest::newRow("taken twice")
			<< int(SessionKind::Recording) << "2024-05-01 20-15-00.mkv"
			<< QStringList{"2024-05-01 20-15-00 time notes.txt", "2024-05-01 20-15-00 time notes (2).txt"}
			<< "2024-05-01 20-15-00 time notes (3).txt";
		// The trailing slash makes the test create a folder. A folder blocks the name just as a
		// file does.
		QTest::newRow("folder of that name") << int(SessionKind::Recording) << "a.mkv"
						     << QStringList{"a time notes.txt/"} << "a time notes (2).txt";
		// Only the last suffix is dropped; the dot inside the name stays.
		QTest::newRow("several dots")
			<< int(SessionKind::Recording) << "part.one.mkv" << QStringList() << "part.one time notes.txt";
		QTest::newRow("spaces and non-Latin")
			<< int(SessionKind::Recording) << QString::fromUtf8("Спидран 第一 run.mkv") << QStringList()
			<< QString::fromUtf8("Спидран 第一 run time notes.txt");
		QTest::newRow("stream") << int(SessionKind::Stream) << "" << QStringList()
					<< "2024-05-01 20-15-00 stream time notes.txt";
		// With no recording name to build on, the start time names the file, and a taken name
		// still gets its counter.
		QTest::newRow("recording without path")
			<< int(SessionKind::Recording) << "" << QStringList{"2024-05-01 20-15-00 time notes.txt"}
			<< "2024-05-01 20-15-00 time notes (2).txt";
	}
	void notesFileNames()
	{
		QFETCH(int, kind);
		QFETCH(QString, recording);
		QFETCH(QStringList, existing);
		QFETCH(QString, expected);
		SessionFixture f;
		for (const QString &name : existing) {
			if (name.endsWith('/')) {
				QDir().mkpath(f.path(name));
			} else {
				QFile file(f.path(name));
				// Opening for writing is enough to create the file; it stays empty.
				QVERIFY(file.open(QIODevice::WriteOnly));
			}
		}
		Session s;
		s.kind = SessionKind(kind);
		// A fixed start time, as the rows without a recording expect it in the file name:
		// "2024-05-01 20-15-00".
		s.started = QDateTime(QDate(2024, 5, 1), QTime(20, 15, 0));
		if (!recording.isEmpty())
			s.recordingPath = f.path(recording);
		QCOMPARE(f.session().settings().notesFilePath(s), f.path(expected));
	}

	void customFolderRules()
	{
		SessionFixture f;
		Session s;
		s.recordingPath = f.path("rec.mkv");
		s.started = QDateTime::currentDateTime();
		// An empty folder still switches the custom folder on, but the notes then go beside the
		// recording.
		f.session().useFolder(QString());
		QVERIFY(f.session().settings().useCustomFolder());
		QCOMPARE(f.session().settings().notesFolder(s.recordingPath), f.folder()); // flag on, folder empty
		f.session().useFolder(f.path("custom/deeper"));
		QCOMPARE(f.session().settings().notesFilePath(s), f.path("custom/deeper/rec time notes.txt"));

		// The first write creates the missing folder with its parents.
		f.startRecording();
		QCOMPARE(f.session().session().notesPath, f.path("custom/deeper/rec time notes.txt"));
		addMark(f.session(), 1000, "x");
		QVERIFY(QFileInfo::exists(f.path("custom/deeper/rec time notes.txt")));
	}

	void firstChangeWritesUtf8WithoutBom()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		f.startRecording(QString::fromUtf8("Ночной стрим part.one.mkv"));
		const QString notes = s.session().notesPath;
		QCOMPARE(QFileInfo(notes).fileName(), QString::fromUtf8("Ночной стрим part.one time notes.txt"));
		QVERIFY(fake::logTexts().contains("[tallyhook] Session started, notes file: " + notes));
		// Starting a session only picks the path. The file appears with the first marker.
		QVERIFY(!s.notesWritten());
		QVERIFY(!QFileInfo::exists(notes));

		// The "%1" would be replaced if the note went through a later QString::arg() call, and the
		// emoji takes four bytes in UTF-8, so both show whether the text arrives unchanged.
		addMark(s, 2000, QString::fromUtf8("%1 \xF0\x9F\x94\xA5"));
		QVERIFY(s.notesWritten());
		const QByteArray bytes = f.read(notes);
		QCOMPARE(bytes, s.session().documentText().toUtf8());
		// The comparison above would pass if the document text itself began with a byte order
		// mark, so the first bytes are checked on their own.
		QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
	}

	void noContentNoFile()
	{
		SessionFixture f;
		f.startRecording();
		// Ending a session that never had a marker must not create a file just for the end line.
		f.session().handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		QVERIFY(!QFileInfo::exists(f.session().session().notesPath));
		QVERIFY(!f.session().notesWritten());
	}

	void deletedFileIsWrittenAgainQuietly()
	{
		SessionFixture f;
		f.startRecording();
		addMark(f.session(), 1000, "a");
		// A missing file holds no words of the user, so the next save must not treat it as a hand
		// edit: no copy and no message.
		QVERIFY(QFile::remove(f.session().session().notesPath));
		f.messages.clear();
		addMark(f.session(), 2000, "b");
		QCOMPARE(f.read(f.session().session().notesPath), f.session().session().documentText().toUtf8());
		QVERIFY(f.messages.isEmpty());
		QCOMPARE(QDir(f.folder()).entryList({"*hand edit*"}, QDir::Files).size(), 0);
	}

	void handEditIsKeptAside()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, "a");
		const QString notes = s.session().notesPath;
		const QByteArray edited = appendByHand(notes, "my own words\r\n");

		addMark(s, 2000, "b");
		const QStringList copies =
			QDir(f.folder()).entryList({"rec time notes (hand edit *).txt"}, QDir::Files);
		QCOMPARE(copies.size(), 1);
		QVERIFY(QRegularExpression("^rec time notes \\(hand edit \\d\\d-\\d\\d-\\d\\d\\)\\.txt$")
				.match(copies.first())
				.hasMatch());
		// The copy holds the user's bytes as they were, while the notes file below is back to the
		// session's own text.
		QCOMPARE(f.read(f.path(copies.first())), edited);
		// The message carries the bare file name of the copy, not its full path.
		QCOMPARE(f.lastMessage(), "HandEditKept: " + copies.first());
		QCOMPARE(f.read(notes), s.session().documentText().toUtf8());

		// The panel's own write is the new baseline: no copy for the next change.
		addMark(s, 3000, "c");
		QCOMPARE(QDir(f.folder()).entryList({"*hand edit*"}, QDir::Files).size(), 1);
	}

	// A same-size edit with a new time counts as well.
	void editWithSameSizeButNewTime()
	{
		SessionFixture f;
		f.startRecording();
		addMark(f.session(), 1000, "a");
		QFile file(f.session().session().notesPath);
		// ReadWrite does not truncate, so the "X" replaces the first byte and the size stays the
		// same.
		QVERIFY(file.open(QIODevice::ReadWrite));
		file.seek(0);
		file.write("X");
		file.close();
		QVERIFY(file.open(QIODevice::ReadWrite));
		// The time is set after the edit was closed, as the write itself changes it. A full minute
		// makes the difference clear even where file times are coarse, and an older time has to
		// count as much as a newer one.
		QVERIFY(file.setFileTime(QFileInfo(file).lastModified().addSecs(-60),
					 QFileDevice::FileModificationTime));
		file.close();
		addMark(f.session(), 2000, "b");
		QCOMPARE(QDir(f.folder()).entryList({"*hand edit*"}, QDir::Files).size(), 1);
	}

	// Two hand edits found within one second: the second copy takes a counter
	// and the save goes on.
	void handEditCopiesInOneSecondGetACounter()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, "a");
		const QString notes = s.session().notesPath;
		const QByteArray edited = appendByHand(notes, "mine\r\n");

		// The plain copy name of the next seconds is already taken.
		const QTime now = QTime::currentTime();
		// Folders take the names of five seconds in a row, as the clock may move on before the
		// save. From 12:00:00 on, 12-00-00 to 12-00-04 are taken, and a save within that time must
		// add ", 2".
		for (int second = 0; second < 5; ++second)
			QVERIFY(QDir().mkpath(f.path(QString("rec time notes (hand edit %1).txt")
							     .arg(now.addSecs(second).toString("HH-mm-ss")))));
		addMark(s, 2000, "b");
		// QDir::Files leaves out the blocking folders, so only the real copy is counted.
		const QStringList copies = QDir(f.folder()).entryList({"*hand edit*"}, QDir::Files);
		QCOMPARE(copies.size(), 1);
		QVERIFY2(QRegularExpression("^rec time notes \\(hand edit \\d\\d-\\d\\d-\\d\\d, 2\\)\\.txt$")
				 .match(copies.first())
				 .hasMatch(),
			 qPrintable(copies.first()));
		QCOMPARE(f.read(f.path(copies.first())), edited);
		QCOMPARE(f.read(notes), s.session().documentText().toUtf8());
		QCOMPARE(f.lastMessage(), "HandEditKept: " + copies.first());
	}

	// Without a copy of a hand edit, the edited file is left alone and the
	// message says so; the next change tries again. A copy name past the file
	// system's name limit (255 bytes) cannot be made, while the notes file's
	// own name still fits.
	void handEditWithoutCopyIsNotOverwritten()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		// The notes name adds 15 characters to the 230 and fits with 245. The copy name adds 36,
		// which makes 266 and is over the limit.
		f.startRecording(QString(230, 'x') + ".mkv");
		addMark(s, 1000, "a");
		const QString notes = s.session().notesPath;
		QVERIFY(QFileInfo::exists(notes));
		const QByteArray edited = appendByHand(notes, "mine\r\n");

		fake::logLines().clear();
		addMark(s, 2000, "b");
		// The session keeps marker "b" in memory, but the file still holds exactly what the user
		// left there.
		QCOMPARE(f.read(notes), edited);
		QCOMPARE(f.lastMessage(), QString("HandEditNotCopied"));
		QCOMPARE(fake::logLines().size(), 1);
		const QString cause = logCause(fake::logTexts().first(),
					       "[tallyhook] Could not copy the hand-edited notes file aside: " + notes);
		// Some cause must follow the fixed text; its wording is left open.
		QVERIFY2(!cause.isEmpty(), qPrintable(fake::logTexts().first()));
		QCOMPARE(fake::logLines().first().level, LOG_WARNING);

		// The user puts their edit away: the next change writes every marker.
		QVERIFY(QFile::remove(notes));
		// With the edited file gone there is nothing left to protect, so this save goes through
		// and brings along "b", which the failed one could not write.
		addMark(s, 3000, "c");
		QCOMPARE(f.read(notes), s.session().documentText().toUtf8());
		QVERIFY(f.read(notes).contains("AT      00:00:02   b"));
	}

	// The recording's folder sits under a regular file, so nothing can be
	// written there until that file is gone.
	void unwritableLocationFailsAndRecovers()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		QVERIFY(f.makeFile("blocker"));
		// "blocker" is a file, so the folder "blocker/" cannot be created, and the system reports
		// "Not a directory".
		f.startRecording("blocker/rec.mkv");
		fake::logLines().clear();

		addMark(s, 1000, "a");
		QVERIFY(!s.notesWritten());
		QCOMPARE(fake::logLines().size(), 1);
		QCOMPARE(fake::logLines().first().level, LOG_WARNING);
		QCOMPARE(fake::logLines().first().text,
			 "[tallyhook] Could not write notes file: " + s.session().notesPath + " (Not a directory)");
		QCOMPARE(f.lastMessage(), QString("NotesNotSaved"));

		// Now the folder is merely missing, and the save can create it.
		QVERIFY(QFile::remove(f.path("blocker")));
		addMark(s, 2000, "b");
		QVERIFY(s.notesWritten());
		QCOMPARE(f.read(s.session().notesPath), s.session().documentText().toUtf8());
	}

	// A first save that failed is made up for when the session ends, even
	// with no change in between.
	void failedFirstSaveIsRetriedAtTheEnd_data()
	{
		QTest::addColumn<QString>("end");
		QTest::addColumn<QString>("endLine");
		// The row stops at the bracket, as the test does not check what the line says after it.
		QTest::newRow("stop") << "stop"
				      << "Recording stopped at 00:00:09 (";
		QTest::newRow("split") << "split"
				       << "File split at 00:00:09. Notes continue in the notes file for b.mkv.";
		QTest::newRow("exit") << "exit"
				      << "OBS closed at 00:00:09";
	}
	void failedFirstSaveIsRetriedAtTheEnd()
	{
		QFETCH(QString, end);
		QFETCH(QString, endLine);
		SessionFixture f;
		MarkerSession &s = f.session();
		QVERIFY(f.makeFile("blocker"));
		f.startRecording("blocker/a.mkv");
		addMark(s, 1000, "first");
		// Taken before the end: a split moves the session on to the notes for b.mkv, while the end
		// line belongs in this file.
		const QString notes = s.session().notesPath;
		QVERIFY(!s.notesWritten());

		// The way is free again, but no marker changes from here on. Only the end of the session
		// can trigger the write.
		QVERIFY(QFile::remove(f.path("blocker")));
		f.setSeconds(9);
		if (end == "stop")
			s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		else if (end == "split")
			splitRecording(f.session(), f.output, f.path("blocker/b.mkv"), 9 * 30);
		else
			s.handleFrontendEvent(OBS_FRONTEND_EVENT_EXIT);

		const QByteArray text = f.read(notes);
		QVERIFY2(text.contains("  AT      00:00:01   first\r\n"), text.constData());
		// The line break in front makes sure that the end line starts a line of its own.
		QVERIFY2(text.contains("\r\n" + endLine.toUtf8()), text.constData());
	}

	// A custom folder that cannot exist: the notes go where they would go
	// without it, the user is told where, and the setting stays.
	void unusableCustomFolderFallsBack_data()
	{
		QTest::addColumn<bool>("stream");
		QTest::newRow("recording") << false;
		QTest::newRow("stream") << true;
	}
	void unusableCustomFolderFallsBack()
	{
		QFETCH(bool, stream);
		SessionFixture f;
		MarkerSession &s = f.session();
		QVERIFY(f.makeFile("blocker"));
		s.useFolder(f.path("blocker/notes"));
		// A folder apart from the fixture's own, so that falling back beside the recording can be
		// told from falling back to the folder used for streams.
		const QString recordings = f.path("recordings");
		QVERIFY(QDir().mkpath(recordings));
		if (stream) {
			fake::setStreamingActive(true);
			s.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		} else {
			f.startRecording("recordings/rec.mkv");
		}
		// The session start does not try the folder. The path points there until the first write
		// fails.
		QCOMPARE(QFileInfo(s.session().notesPath).absolutePath(), f.path("blocker/notes"));
		fake::logLines().clear();

		addMark(s, 1000, "a");
		const QString expectedFolder = stream ? f.folder() : recordings;
		QVERIFY(s.notesWritten());
		QCOMPARE(QFileInfo(s.session().notesPath).absolutePath(), expectedFolder);
		QCOMPARE(f.read(s.session().notesPath), s.session().documentText().toUtf8());
		const QString native = QDir::toNativeSeparators(expectedFolder);
		QCOMPARE(f.lastMessage(), "CustomFolderUnusable: " + native);
		// Exactly one line: the fallback worked, so no failed write may be logged besides it.
		QCOMPARE(fake::logTexts(),
			 QStringList{"[tallyhook] Custom notes folder cannot be used, notes saved in: " + native});
		QCOMPARE(fake::logLines().first().level, LOG_WARNING);
		QVERIFY(s.settings().useCustomFolder());
		QCOMPARE(s.settings().customFolder(), f.path("blocker/notes"));

		// Later changes go to the same file, quietly.
		f.messages.clear();
		// The session now holds the path that worked, so the unusable folder is not reported
		// again.
		addMark(s, 2000, "b");
		QCOMPARE(f.read(s.session().notesPath), s.session().documentText().toUtf8());
		QVERIFY(f.messages.isEmpty());
	}

	void endLineIsWrittenOnlyAfterAnEarlierWrite()
	{
		SessionFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, "a");
		removeAllMarkers(s); // written before, so the empty document is written too
		QVERIFY(f.read(s.session().notesPath).contains("(no markers yet)"));
		f.setSeconds(65);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STOPPED);
		// The document has no markers at this point, but the file exists and therefore still gets
		// its end line. 65 seconds give 00:01:05.
		QVERIFY(f.read(s.session().notesPath).contains("\r\nRecording stopped at 00:01:05 ("));
	}
};

QTEST_GUILESS_MAIN(NotesFileTest)
#include "test-notes-file.moc"
