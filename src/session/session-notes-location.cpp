#include "session/marker-session.hpp"
#include "notes/notes-naming.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <obs-frontend-api.h>
#include <util/config-file.h>

namespace tallyhook {

namespace {

QString configText(config_t *config, const char *section, const char *key)
{
	const char *value = config_get_string(config, section, key);
	return value ? QString::fromUtf8(value) : QString();
}

} // namespace

QString MarkerSession::profileRecordingFolder() const
{
	QString folder;
	if (config_t *config = obs_frontend_get_profile_config()) {
		const bool advanced =
			configText(config, "Output", "Mode").compare(QStringLiteral("Advanced"), Qt::CaseInsensitive) ==
			0;
		if (advanced) {
			const bool ffmpeg = configText(config, "AdvOut", "RecType")
						    .compare(QStringLiteral("FFmpeg"), Qt::CaseInsensitive) == 0;
			folder = configText(config, "AdvOut", ffmpeg ? "FFFilePath" : "RecFilePath");
		} else {
			folder = configText(config, "SimpleOutput", "FilePath");
		}
	}
	if (folder.isEmpty() || !QDir(folder).exists())
		folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
	return folder;
}

QString MarkerSession::notesFolder(const QString &recordingPath) const
{
	if (customFolderOn && !chosenFolder.isEmpty())
		return chosenFolder;
	return defaultNotesFolder(recordingPath);
}

// Where the notes go without a custom folder.
QString MarkerSession::defaultNotesFolder(const QString &recordingPath) const
{
	if (!recordingPath.isEmpty())
		return QFileInfo(recordingPath).absolutePath();
	return profileRecordingFolder();
}

QString MarkerSession::notesFilePath(const Session &forSession) const
{
	return notesFilePathIn(forSession, notesFolder(forSession.recordingPath));
}

QString MarkerSession::notesFilePathIn(const Session &forSession, const QString &folderPath) const
{
	return freeNotesPath(folderPath, notesBaseName(forSession));
}

} // namespace tallyhook
