#include "dock-fixture.hpp"
#include "path-text.hpp"
#include "modal-answer.hpp"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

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
		MarkerDock &d = *f.dock;
		const QString folder = f.path("my notes");
		QDir().mkpath(folder);
		{
			ModalAnswer answers;
			answers.then("QFileDialog", chooseFolder(folder));
			d.customFolderAction->trigger();
			QVERIFY(answers.allAnswered());
			QCOMPARE(answers.seen().first().title, QString("Save time notes in"));
		}
		QVERIFY(d.useCustomFolder);
		QCOMPARE(d.customFolder, folder);
		QCOMPARE(unbrokenPath(d.locationLabel->text()),
			 "Notes are saved in: " + QDir::toNativeSeparators(folder));
		QVERIFY(d.customFolderAction->isChecked());
		QVERIFY(!d.sameFolderAction->isChecked());
		QCOMPARE(d.customFolderAction->text(),
			 "Custom folder: " + QDir::toNativeSeparators(folder) + " (change...)");
		QCOMPARE(d.messageLabel->text(), QString());

		// Cancel: the click on the entry checked it; the setting puts it back.
		d.useRecordingFolder();
		{
			ModalAnswer answers;
			answers.then("QFileDialog",
				     ModalAnswer::with<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); }));
			d.customFolderAction->trigger();
			QVERIFY(answers.allAnswered());
		}
		QVERIFY(!d.useCustomFolder);
		QVERIFY(d.sameFolderAction->isChecked());
		QVERIFY(!d.customFolderAction->isChecked());
		QCOMPARE(d.customFolderAction->text(), QString("Choose a folder..."));
	}

	void writtenFileMovesAndBack()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		const QString custom = f.path("custom");
		QDir().mkpath(custom);
		QFile taken(QDir(custom).filePath("rec time notes.txt"));
		QVERIFY(taken.open(QIODevice::WriteOnly));
		taken.close();

		f.startRecording();
		d.addMark(1000, "a");
		const QString beside = d.session.notesPath;
		{
			ModalAnswer answers;
			answers.then("QFileDialog", chooseFolder(custom));
			d.chooseCustomFolder();
			QVERIFY(answers.allAnswered());
		}
		const QString moved = QDir(custom).filePath("rec time notes (2).txt");
		QCOMPARE(d.session.notesPath, moved);
		QVERIFY(!QFile::exists(beside));
		QCOMPARE(d.messageLabel->text(), "Notes file moved to " + QDir::toNativeSeparators(moved));
		QCOMPARE(unbrokenPath(d.locationLabel->text()), "Notes file: " + QDir::toNativeSeparators(moved));
		d.addMark(2000, "b");
		QCOMPARE(f.read(moved), d.session.documentText().toUtf8());
		QCOMPARE(QDir(custom).entryList({"*hand edit*"}).size(), 0);

		d.showMessage(QString());
		d.useRecordingFolder();
		QCOMPARE(d.session.notesPath, beside);
		QCOMPARE(f.read(beside), d.session.documentText().toUtf8());
		QVERIFY(d.sameFolderAction->isChecked());
	}

	void noMoveWhenAlreadyThereOrNotWritten()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		const QString planned = d.session.notesPath;
		{
			ModalAnswer answers;
			answers.then("QFileDialog", chooseFolder(f.folder()));
			d.chooseCustomFolder();
			QVERIFY(answers.allAnswered());
		}
		QCOMPARE(d.session.notesPath, planned);

		const QString other = f.path("other");
		QDir().mkpath(other);
		{
			ModalAnswer answers;
			answers.then("QFileDialog", chooseFolder(other));
			d.chooseCustomFolder();
			QVERIFY(answers.allAnswered());
		}
		QCOMPARE(d.session.notesPath, QDir(other).filePath("rec time notes.txt"));
		QCOMPARE(d.messageLabel->text(), QString());
		QCOMPARE(unbrokenPath(d.locationLabel->text()),
			 "Notes will be saved to: " + QDir::toNativeSeparators(d.session.notesPath));
		QVERIFY(!d.openFileButton->isEnabled());
	}

	void streamFileGoesToTheProfileFolder()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		d.useCustomFolder = true;
		d.customFolder = f.path("custom");
		fake::setStreamingActive(true);
		d.handleFrontendEvent(OBS_FRONTEND_EVENT_STREAMING_STARTED);
		d.addMark(0, "x");
		QCOMPARE(QFileInfo(d.session.notesPath).absolutePath(), f.path("custom"));
		d.useRecordingFolder();
		QCOMPARE(QFileInfo(d.session.notesPath).absolutePath(), f.folder());
		QVERIFY(QFile::exists(d.session.notesPath));
	}

	// The old file is gone (deleted by the user), so the rename fails: the
	// notes are written afresh at the new path.
	void failedRenameWritesAfresh()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		d.addMark(1000, "a");
		QVERIFY(QFile::remove(d.session.notesPath));
		d.useCustomFolder = true;
		d.customFolder = f.path("new");
		d.relocateNotesFile();
		QCOMPARE(f.read(d.session.notesPath), d.session.documentText().toUtf8());
		QVERIFY(d.notesWritten);
		QCOMPARE(d.messageLabel->text(),
			 "Notes file moved to " + QDir::toNativeSeparators(d.session.notesPath));
	}

	// Neither the rename nor the write works: the user is left with the
	// failure, not with a claim that the file moved. (The recording's folder
	// sits under a regular file; the notes were in a custom folder.)
	void failedRenameAndWriteKeepTheFailure()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		QFile blocker(f.path("blocker"));
		QVERIFY(blocker.open(QIODevice::WriteOnly));
		blocker.close();
		d.useCustomFolder = true;
		d.customFolder = f.path("custom");
		f.startRecording("blocker/rec.mkv");
		d.addMark(1000, "a");
		QVERIFY(d.notesWritten);
		QVERIFY(QFile::remove(d.session.notesPath));
		d.useRecordingFolder();
		QVERIFY(!d.notesWritten);
		QCOMPARE(d.messageLabel->text(), QString("Could not save the notes file! Check the save location."));
		QCOMPARE(unbrokenPath(d.locationLabel->text()),
			 "Notes will be saved to: " + QDir::toNativeSeparators(d.session.notesPath));
		QVERIFY(!d.openFileButton->isEnabled());
	}

	// An edit made by hand before the file moves is still kept aside at the
	// next write, exactly as without the move.
	void handEditSurvivesTheMove()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		d.addMark(1000, "a");
		QFile file(d.session.notesPath);
		QVERIFY(file.open(QIODevice::Append));
		file.write("my own words\r\n");
		file.close();
		const QByteArray edited = f.read(d.session.notesPath);

		d.useCustomFolder = true;
		d.customFolder = f.path("moved");
		d.relocateNotesFile();
		QCOMPARE(QFileInfo(d.session.notesPath).absolutePath(), f.path("moved"));
		QCOMPARE(f.read(d.session.notesPath), edited);

		d.addMark(2000, "b");
		const QStringList copies = QDir(f.path("moved")).entryList({"*hand edit*"}, QDir::Files);
		QCOMPARE(copies.size(), 1);
		QCOMPARE(f.read(QDir(f.path("moved")).filePath(copies.first())), edited);
		QCOMPARE(f.read(d.session.notesPath), d.session.documentText().toUtf8());
	}

	// Choosing a folder that cannot exist leaves a written file where it is.
	void unusableCustomFolderKeepsTheFile()
	{
		DockFixture f;
		MarkerDock &d = *f.dock;
		f.startRecording();
		d.addMark(1000, "a");
		const QString notes = d.session.notesPath;
		QFile blocker(f.path("blocker"));
		QVERIFY(blocker.open(QIODevice::WriteOnly));
		blocker.close();
		fake::logLines().clear();

		d.useCustomFolder = true;
		d.customFolder = f.path("blocker/notes");
		d.relocateNotesFile();
		QCOMPARE(d.session.notesPath, notes);
		QVERIFY(d.notesWritten);
		QCOMPARE(f.read(notes), d.session.documentText().toUtf8());
		QCOMPARE(QDir(f.folder()).entryList({"*.txt"}, QDir::Files), QStringList{"rec time notes.txt"});
		const QString native = QDir::toNativeSeparators(f.folder());
		QCOMPARE(d.messageLabel->text(),
			 "The chosen notes folder cannot be used. Notes are saved in " + native + " instead.");
		QCOMPARE(fake::logTexts(),
			 QStringList{"[tallyhook] Custom notes folder cannot be used, notes saved in: " + native});
	}
};

QTEST_MAIN(SaveLocationTest)
#include "test-save-location.moc"
