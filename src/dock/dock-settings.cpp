#include "marker-dock.hpp"

#include <QCheckBox>

void MarkerDock::loadSettings(obs_data_t *settings)
{
	useCustomFolder = obs_data_get_bool(settings, "use_custom_folder");
	customFolder = QString::fromUtf8(obs_data_get_string(settings, "custom_folder"));
	if (customFolder.isEmpty())
		useCustomFolder = false;
	timeOnSave = obs_data_get_bool(settings, "time_on_save");
	timeOnSaveCheck->setChecked(timeOnSave);
	refreshLocation();
}

void MarkerDock::saveSettings(obs_data_t *settings) const
{
	obs_data_set_bool(settings, "use_custom_folder", useCustomFolder);
	obs_data_set_string(settings, "custom_folder", customFolder.toUtf8().constData());
	obs_data_set_bool(settings, "time_on_save", timeOnSave);
}
