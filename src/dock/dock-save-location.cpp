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
	const QString target = notesFolder(session.recordingPath);
	if (QFileInfo(target).absoluteFilePath() == QFileInfo(oldPath).absolutePath())
		return;

	session.notesPath = notesFilePath(session);
	if (!notesWritten)
		return;

	const QString newPath = session.notesPath;
	QDir().mkpath(QFileInfo(newPath).absolutePath());
	if (QFile::rename(oldPath, newPath)) {
		const QFileInfo moved(newPath);
		lastWrittenModified = moved.lastModified();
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
