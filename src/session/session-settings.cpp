#include "session/session-settings.hpp"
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

void SessionSettings::useFolder(const QString &folder)
{
	customFolderOn = true;
	chosenFolder = folder;
}

void SessionSettings::load(obs_data_t *settings)
{
	customFolderOn = obs_data_get_bool(settings, "use_custom_folder");
	chosenFolder = QString::fromUtf8(obs_data_get_string(settings, "custom_folder"));
	if (chosenFolder.isEmpty())
		customFolderOn = false;
	saveTime = obs_data_get_bool(settings, "time_on_save");
	cutAtEnd = obs_data_get_bool(settings, "cut_clips_when_they_end");
	// Stored as what the user turned off, so that a file without it (or
	// with another type there) shows them.
	hidePictures = obs_data_get_bool(settings, "hide_pictures");
}

void SessionSettings::save(obs_data_t *settings) const
{
	obs_data_set_bool(settings, "use_custom_folder", customFolderOn);
	obs_data_set_string(settings, "custom_folder", chosenFolder.toUtf8().constData());
	obs_data_set_bool(settings, "time_on_save", saveTime);
	obs_data_set_bool(settings, "cut_clips_when_they_end", cutAtEnd);
	obs_data_set_bool(settings, "hide_pictures", hidePictures);
}

QString SessionSettings::profileRecordingFolder()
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

QString SessionSettings::notesFolder(const QString &recordingPath) const
{
	if (customFolderOn && !chosenFolder.isEmpty())
		return chosenFolder;
	return defaultNotesFolder(recordingPath);
}

QString SessionSettings::defaultNotesFolder(const QString &recordingPath) const
{
	if (!recordingPath.isEmpty())
		return QFileInfo(recordingPath).absolutePath();
	return profileRecordingFolder();
}

QString SessionSettings::notesFilePath(const Session &session) const
{
	return notesFilePathIn(session, notesFolder(session.recordingPath));
}

QString SessionSettings::notesFilePathIn(const Session &session, const QString &folder)
{
	return freeNotesPath(folder, notesBaseName(session));
}

bool SessionSettings::inCustomFolder(const QString &notesPath) const
{
	return customFolderOn && !chosenFolder.isEmpty() &&
	       QDir::cleanPath(QFileInfo(notesPath).absolutePath()) ==
		       QDir::cleanPath(QFileInfo(chosenFolder).absoluteFilePath());
}

} // namespace tallyhook
