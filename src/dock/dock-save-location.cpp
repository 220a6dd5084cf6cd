#include "marker-dock.hpp"
#include "notes-writer.hpp"
#include "path-text.hpp"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

void MarkerDock::refreshLocation()
{
	sameFolderAction->setChecked(!useCustomFolder);
	customFolderAction->setChecked(useCustomFolder);
	customFolderAction->setText(
		useCustomFolder
			? QStringLiteral("Custom folder: %1 (change...)").arg(QDir::toNativeSeparators(customFolder))
			: QStringLiteral("Choose a folder..."));

	// The path breaks only at folder separators; the tooltip has it whole.
	if (!session.notesPath.isEmpty()) {
		const QString path = QDir::toNativeSeparators(session.notesPath);
		locationLabel->setText(
			(notesWritten ? QStringLiteral("Notes file: ") : QStringLiteral("Notes will be saved to: ")) +
			breakablePath(path));
		locationLabel->setToolTip(path);
	} else if (useCustomFolder) {
		const QString path = QDir::toNativeSeparators(customFolder);
		locationLabel->setText(QStringLiteral("Notes are saved in: %1").arg(breakablePath(path)));
		locationLabel->setToolTip(path);
	} else {
		locationLabel->setText(QStringLiteral("Notes are saved next to the recording."));
		locationLabel->setToolTip(QString());
	}

	openFileButton->setEnabled(notesWritten && QFileInfo::exists(session.notesPath));
}

void MarkerDock::useRecordingFolder()
{
	useCustomFolder = false;
	relocateNotesFile();
	refreshLocation();
}

void MarkerDock::chooseCustomFolder()
{
	const QString startFolder = useCustomFolder ? customFolder : notesFolder(session.recordingPath);
	const QString chosen = QFileDialog::getExistingDirectory(window(), QStringLiteral("Save time notes in"),
								 startFolder, QFileDialog::ShowDirsOnly);
	if (!chosen.isEmpty()) {
		useCustomFolder = true;
		customFolder = chosen;
		relocateNotesFile();
	}
	refreshLocation();
}

void MarkerDock::relocateNotesFile()
{
	if (session.notesPath.isEmpty())
		return;
	// What was handed to the writer lands first, so the bookkeeping below is current.
	notesWriter->flush(notesWaitMs);

	const QString oldPath = session.notesPath;
	QString target = notesFolder(session.recordingPath);
	// A chosen folder that cannot exist keeps the notes where they would go without it.
	bool leftCustomFolder = false;
	if (useCustomFolder && !customFolder.isEmpty() && notesWritten) {
		QDir().mkpath(target);
		if (!QFileInfo(target).isDir()) {
			target = defaultNotesFolder(session.recordingPath);
			leftCustomFolder = true;
		}
	}
	if (QFileInfo(target).absoluteFilePath() == QFileInfo(oldPath).absolutePath()) {
		if (leftCustomFolder)
			reportCustomFolderFallback(target);
		return;
	}

	session.notesPath = notesFilePathIn(session, target);
	const NotesWriteResult moved = notesWriter->move(notesWriteRequest(false), session.notesPath, notesWaitMs);
	// Not written yet, still on its way, or failed (which the writer's
	// report has told): no claim that the file moved.
	if (!moved.move || !moved.attempted || !moved.ok)
		return;
	if (leftCustomFolder)
		reportCustomFolderFallback(target);
	else
		showMessage(QStringLiteral("Notes file moved to %1").arg(QDir::toNativeSeparators(session.notesPath)));
}

void MarkerDock::openNotesFile()
{
	QDesktopServices::openUrl(QUrl::fromLocalFile(session.notesPath));
}

void MarkerDock::openNotesFolder()
{
	const QString folder =
		session.notesPath.isEmpty() ? notesFolder(QString()) : QFileInfo(session.notesPath).absolutePath();
	QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
