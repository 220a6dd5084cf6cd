#include "tests/dock/dock-fixture.hpp"
#include "dock/path-text.hpp"
#include "tests/support/modal-answer.hpp"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

using namespace tallyhook;

namespace {

ModalAnswer::Action chooseFolder(const QString &folder)
{
	return ModalAnswer::with<QFileDialog>([folder](QFileDialog *dialog) {
		// In folder mode an empty name field chooses the shown folder.
		dialog->setDirectory(folder);
		QMetaObject::invokeMethod(dialog, "accept");
	});
}

} // namespace

class SaveLocationTest : public QObject {
	Q_OBJECT

private slots:
	void chooseBeforeAnySessionAndCancel()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		const QString folder = f.path("my notes");
		QDir().mkpath(folder);
		{
			ModalAnswer answers;
			answers.then("QFileDialog", chooseFolder(folder));
			f.find<QAction>("customFolder")->trigger();
			QVERIFY(answers.allAnswered());
			QCOMPARE(answers.seen().first().title, QString("Save time notes in"));
		}
		QVERIFY(s.settings().useCustomFolder());
		QCOMPARE(s.settings().customFolder(), folder);
		QCOMPARE(unbrokenPath(f.find<QLabel>("location")->text()),
			 "Notes are saved in: " + QDir::toNativeSeparators(folder));
		QVERIFY(f.find<QAction>("customFolder")->isChecked());
		QVERIFY(!f.find<QAction>("sameFolder")->isChecked());
		QCOMPARE(f.find<QAction>("customFolder")->text(),
			 "Custom folder: " + QDir::toNativeSeparators(folder) + " (change...)");
		QCOMPARE(f.find<QLabel>("message")->text(), QString());

		// Cancel: the click on the entry checked it; the setting puts it back.
		f.find<QAction>("sameFolder")->trigger();
		{
			ModalAnswer answers;
			answers.then("QFileDialog",
				     ModalAnswer::with<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); }));
			f.find<QAction>("customFolder")->trigger();
			QVERIFY(answers.allAnswered());
		}
		QVERIFY(!s.settings().useCustomFolder());
		QVERIFY(f.find<QAction>("sameFolder")->isChecked());
		QVERIFY(!f.find<QAction>("customFolder")->isChecked());
		QCOMPARE(f.find<QAction>("customFolder")->text(), QString("Choose a folder..."));
	}

	void writtenFileMovesAndBack()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		const QString custom = f.path("custom");
		QDir().mkpath(custom);
		QFile taken(QDir(custom).filePath("rec time notes.txt"));
		QVERIFY(taken.open(QIODevice::WriteOnly));
		taken.close();

		f.startRecording();
		addMark(s, 1000, "a");
		const QString beside = s.session().notesPath;
		{
			ModalAnswer answers;
			answers.then("QFileDialog", chooseFolder(custom));
			d.chooseCustomFolder();
			QVERIFY(answers.allAnswered());
		}
		const QString moved = QDir(custom).filePath("rec time notes (2).txt");
		QCOMPARE(s.session().notesPath, moved);
		QVERIFY(!QFile::exists(beside));
		QCOMPARE(f.find<QLabel>("message")->text(), "Notes file moved to " + QDir::toNativeSeparators(moved));
		QCOMPARE(unbrokenPath(f.find<QLabel>("location")->text()),
			 "Notes file: " + QDir::toNativeSeparators(moved));
		addMark(s, 2000, "b");
		QCOMPARE(f.read(moved), s.session().documentText().toUtf8());
		QCOMPARE(QDir(custom).entryList({"*hand edit*"}).size(), 0);

		d.showMessage(QString());
		f.find<QAction>("sameFolder")->trigger();
		QCOMPARE(s.session().notesPath, beside);
		QCOMPARE(f.read(beside), s.session().documentText().toUtf8());
		QVERIFY(f.find<QAction>("sameFolder")->isChecked());
	}

	void noMoveWhenAlreadyThereOrNotWritten()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		MarkerSession &s = f.session();
		f.startRecording();
		const QString planned = s.session().notesPath;
		{
			ModalAnswer answers;
			answers.then("QFileDialog", chooseFolder(f.folder()));
			d.chooseCustomFolder();
			QVERIFY(answers.allAnswered());
		}
		QCOMPARE(s.session().notesPath, planned);

		const QString other = f.path("other");
		QDir().mkpath(other);
		{
			ModalAnswer answers;
			answers.then("QFileDialog", chooseFolder(other));
			d.chooseCustomFolder();
			QVERIFY(answers.allAnswered());
		}
		QCOMPARE(s.session().notesPath, QDir(other).filePath("rec time notes.txt"));
		QCOMPARE(f.find<QLabel>("message")->text(), QString());
		QCOMPARE(unbrokenPath(f.find<QLabel>("location")->text()),
			 "Notes will be saved to: " + QDir::toNativeSeparators(s.session().notesPath));
		QVERIFY(!f.find<QPushButton>("openFile")->isEnabled());
	}

	void streamFileGoesToTheProfileFolder()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		s.useFolder(f.path("custom"));
		fake::setStreamingActive(true);
		s.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		addMark(s, 0, "x");
		QCOMPARE(QFileInfo(s.session().notesPath).absolutePath(), f.path("custom"));
		f.find<QAction>("sameFolder")->trigger();
		QCOMPARE(QFileInfo(s.session().notesPath).absolutePath(), f.folder());
		QVERIFY(QFile::exists(s.session().notesPath));
	}

	// The old file is gone (deleted by the user), so the rename fails: the
	// notes are written afresh at the new path.
	void failedRenameWritesAfresh()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, "a");
		QVERIFY(QFile::remove(s.session().notesPath));
		s.useFolder(f.path("new"));
		QCOMPARE(f.read(s.session().notesPath), s.session().documentText().toUtf8());
		QVERIFY(s.notesWritten());
		QCOMPARE(f.find<QLabel>("message")->text(),
			 "Notes file moved to " + QDir::toNativeSeparators(s.session().notesPath));
	}

	// Neither the rename nor the write works: the user is left with the
	// failure, not with a claim that the file moved. (The recording's folder
	// sits under a regular file; the notes were in a custom folder.)
	void failedRenameAndWriteKeepTheFailure()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		QVERIFY(f.makeFile("blocker"));
		s.useFolder(f.path("custom"));
		f.startRecording("blocker/rec.mkv");
		addMark(s, 1000, "a");
		QVERIFY(s.notesWritten());
		QVERIFY(QFile::remove(s.session().notesPath));
		f.find<QAction>("sameFolder")->trigger();
		QVERIFY(!s.notesWritten());
		QCOMPARE(f.find<QLabel>("message")->text(),
			 QString("Could not save the notes file! Check the save location."));
		QCOMPARE(unbrokenPath(f.find<QLabel>("location")->text()),
			 "Notes will be saved to: " + QDir::toNativeSeparators(s.session().notesPath));
		QVERIFY(!f.find<QPushButton>("openFile")->isEnabled());
	}

	// An edit made by hand before the file moves is still kept aside at the
	// next write, exactly as without the move.
	void handEditSurvivesTheMove()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, "a");
		QFile file(s.session().notesPath);
		QVERIFY(file.open(QIODevice::Append));
		file.write("my own words\r\n");
		file.close();
		const QByteArray edited = f.read(s.session().notesPath);

		s.useFolder(f.path("moved"));
		QCOMPARE(QFileInfo(s.session().notesPath).absolutePath(), f.path("moved"));
		QCOMPARE(f.read(s.session().notesPath), edited);

		addMark(s, 2000, "b");
		const QStringList copies = QDir(f.path("moved")).entryList({"*hand edit*"}, QDir::Files);
		QCOMPARE(copies.size(), 1);
		QCOMPARE(f.read(QDir(f.path("moved")).filePath(copies.first())), edited);
		QCOMPARE(f.read(s.session().notesPath), s.session().documentText().toUtf8());
	}

	// Choosing a folder that cannot exist leaves a written file where it is.
	void unusableCustomFolderKeepsTheFile()
	{
		DockFixture f;
		MarkerSession &s = f.session();
		f.startRecording();
		addMark(s, 1000, "a");
		const QString notes = s.session().notesPath;
		QVERIFY(f.makeFile("blocker"));
		fake::logLines().clear();

		s.useFolder(f.path("blocker/notes"));
		QCOMPARE(s.session().notesPath, notes);
		QVERIFY(s.notesWritten());
		QCOMPARE(f.read(notes), s.session().documentText().toUtf8());
		QCOMPARE(QDir(f.folder()).entryList({"*.txt"}, QDir::Files), QStringList{"rec time notes.txt"});
		const QString native = QDir::toNativeSeparators(f.folder());
		QCOMPARE(f.find<QLabel>("message")->text(),
			 "The chosen notes folder cannot be used. Notes are saved in " + native + " instead.");
		QCOMPARE(fake::logTexts(),
			 QStringList{"[tallyhook] Custom notes folder cannot be used, notes saved in: " + native});
	}
	// The location line and "Open file" follow what the first write did:
	// the planned path before it, the file's path after it, also when the
	// chosen folder could not be used; no file, nothing to open.
	void locationLineFollowsTheFirstWrite_data()
	{
		QTest::addColumn<QString>("recording");
		QTest::addColumn<QString>("chosenFolder"); // empty: beside the recording
		QTest::addColumn<bool>("written");
		QTest::addColumn<QString>("notesFolder");
		QTest::newRow("written") << QString::fromUtf8("Ночной стрим.mkv") << QString() << true << QString();
		QTest::newRow("cannot be written") << "blocker/rec.mkv" << QString() << false << "blocker";
		QTest::newRow("chosen folder cannot be used") << "rec.mkv"
							      << "blocker/notes" << true << QString();
	}
	void locationLineFollowsTheFirstWrite()
	{
		QFETCH(QString, recording);
		QFETCH(QString, chosenFolder);
		QFETCH(bool, written);
		QFETCH(QString, notesFolder);
		DockFixture f;
		MarkerSession &s = f.session();
		QVERIFY(f.makeFile("blocker"));
		if (!chosenFolder.isEmpty())
			s.useFolder(f.path(chosenFolder));
		f.startRecording(recording);
		QCOMPARE(unbrokenPath(f.find<QLabel>("location")->text()),
			 "Notes will be saved to: " + QDir::toNativeSeparators(s.session().notesPath));
		QVERIFY(!f.find<QPushButton>("openFile")->isEnabled());

		addMark(s, 1000, "a");
		const QString notes = s.session().notesPath;
		QCOMPARE(QFileInfo(notes).absolutePath(), f.path(notesFolder));
		QCOMPARE(unbrokenPath(f.find<QLabel>("location")->text()),
			 (written ? "Notes file: " : "Notes will be saved to: ") + QDir::toNativeSeparators(notes));
		QCOMPARE(f.find<QLabel>("location")->toolTip(), QDir::toNativeSeparators(notes));
		QCOMPARE(f.find<QPushButton>("openFile")->isEnabled(), written);
	}
};

QTEST_MAIN(SaveLocationTest)
#include "test-save-location.moc"
