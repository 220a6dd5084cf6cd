#include "dock/marker-dock.hpp"
#include "dock/path-text.hpp"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace tallyhook {

void MarkerDock::refreshLocation()
{
	const Session &session = markers->session();
	const bool useCustomFolder = markers->useCustomFolder();
	const QString customFolder = markers->customFolder();
	const bool notesWritten = markers->notesWritten();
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

void MarkerDock::chooseCustomFolder()
{
	const QString startFolder = markers->useCustomFolder() ? markers->customFolder()
							       : markers->notesFolder(markers->session().recordingPath);
	const QString chosen = QFileDialog::getExistingDirectory(window(), QStringLiteral("Save time notes in"),
								 startFolder, QFileDialog::ShowDirsOnly);
	if (chosen.isEmpty())
		refreshLocation();
	else
		markers->useFolder(chosen);
}

void MarkerDock::openNotesFile()
{
	QDesktopServices::openUrl(QUrl::fromLocalFile(markers->session().notesPath));
}

void MarkerDock::openNotesFolder()
{
	const QString notesPath = markers->session().notesPath;
	const QString folder =
		notesPath.isEmpty() ? markers->notesFolder(QString()) : QFileInfo(notesPath).absolutePath();
	QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace tallyhook
