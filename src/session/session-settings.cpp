#include "session/marker-session.hpp"

namespace tallyhook {

void MarkerSession::setTimeOnSave(bool on)
{
	if (saveTime == on)
		return;
	saveTime = on;
	emit settingsChanged();
}

void MarkerSession::useRecordingFolder()
{
	customFolderOn = false;
	relocateNotesFile();
	emit settingsChanged();
}

void MarkerSession::useFolder(const QString &folder)
{
	customFolderOn = true;
	chosenFolder = folder;
	relocateNotesFile();
	emit settingsChanged();
}

void MarkerSession::loadSettings(obs_data_t *settings)
{
	customFolderOn = obs_data_get_bool(settings, "use_custom_folder");
	chosenFolder = QString::fromUtf8(obs_data_get_string(settings, "custom_folder"));
	if (chosenFolder.isEmpty())
		customFolderOn = false;
	saveTime = obs_data_get_bool(settings, "time_on_save");
	emit settingsChanged();
}

void MarkerSession::saveSettings(obs_data_t *settings) const
{
	obs_data_set_bool(settings, "use_custom_folder", customFolderOn);
	obs_data_set_string(settings, "custom_folder", chosenFolder.toUtf8().constData());
	obs_data_set_bool(settings, "time_on_save", saveTime);
}

} // namespace tallyhook
