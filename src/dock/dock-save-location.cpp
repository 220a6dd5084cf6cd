#include "dock/marker-dock.hpp"
#include "dock/path-text.hpp"
#include "host/module-text.hpp"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace tallyhook {

// The session may have read its settings before the panel was made.
void MarkerDock::refreshSettings()
{
	timeOnSaveCheck->setChecked(markers->settings().timeOnSave());
	refreshLocation();
}

void MarkerDock::refreshLocation()
{
	const Session &session = markers->session();
	const bool useCustomFolder = markers->settings().useCustomFolder();
	const QString customFolder = markers->settings().customFolder();
	const bool notesWritten = markers->notesWritten();
	sameFolderAction->setChecked(!useCustomFolder);
	customFolderAction->setChecked(useCustomFolder);
	customFolderAction->setText(
		useCustomFolder ? text("Tallyhook.Panel.CustomFolder").arg(QDir::toNativeSeparators(customFolder))
				: text("Tallyhook.Panel.ChooseFolder"));

	// The path breaks only at folder separators; the tooltip has it whole.
	if (!session.notesPath.isEmpty()) {
		const QString path = QDir::toNativeSeparators(session.notesPath);
		locationLabel->setText(text(notesWritten ? "Tallyhook.Location.File" : "Tallyhook.Location.WillBeSaved")
					       .arg(breakablePath(path)));
		locationLabel->setToolTip(path);
	} else if (useCustomFolder) {
		const QString path = QDir::toNativeSeparators(customFolder);
		locationLabel->setText(text("Tallyhook.Location.Folder").arg(breakablePath(path)));
		locationLabel->setToolTip(path);
	} else {
		locationLabel->setText(text("Tallyhook.Location.BesideRecording"));
		locationLabel->setToolTip(QString());
	}

	openFileButton->setEnabled(notesWritten && QFileInfo::exists(session.notesPath));
}

void MarkerDock::chooseCustomFolder()
{
	const QString startFolder = markers->settings().useCustomFolder()
					    ? markers->settings().customFolder()
					    : markers->settings().notesFolder(markers->session().recordingPath);
	const QString chosen = QFileDialog::getExistingDirectory(window(), text("Tallyhook.Location.Choose"),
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
		notesPath.isEmpty() ? markers->settings().notesFolder(QString()) : QFileInfo(notesPath).absolutePath();
	QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace tallyhook
