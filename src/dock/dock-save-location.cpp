#include "marker-dock.hpp"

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

	if (!session.notesPath.isEmpty()) {
		const QString path = QDir::toNativeSeparators(session.notesPath);
		locationLabel->setText(
			(notesWritten ? QStringLiteral("Notes file: ") : QStringLiteral("Notes will be saved to: ")) +
			path);
	} else if (useCustomFolder) {
		locationLabel->setText(
			QStringLiteral("Notes are saved in: %1").arg(QDir::toNativeSeparators(customFolder)));
	} else {
		locationLabel->setText(QStringLiteral("Notes are saved next to the recording."));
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
			reportCustomFolderFallback();
		return;
	}

	session.notesPath = notesFilePathIn(session, target);
	if (!notesWritten)
		return;

	// A hand edit made before the move is still a hand edit after it.
	const QFileInfo old(oldPath);
	const bool editedByHand =
		old.exists() && (old.lastModified() != lastWrittenModified || old.size() != lastWrittenSize);

	const QString newPath = session.notesPath;
	QDir().mkpath(QFileInfo(newPath).absolutePath());
	if (QFile::rename(oldPath, newPath)) {
		const QFileInfo moved(newPath);
		// No baseline time matches the moved file, so the next write keeps the edit aside.
		lastWrittenModified = editedByHand ? QDateTime() : moved.lastModified();
		lastWrittenSize = moved.size();
	} else {
		lastWrittenSize = -1;
		notesWritten = false;
		writeNotesFile();
		// A failed write has already told the user; keep that message
		// rather than claiming a move that did not happen.
		if (!notesWritten)
			return;
	}
	if (leftCustomFolder)
		reportCustomFolderFallback();
	else
		showMessage(QStringLiteral("Notes file moved to %1").arg(QDir::toNativeSeparators(newPath)));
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
