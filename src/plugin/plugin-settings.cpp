/*
 * Reads and writes the module's settings as one JSON object, shared by the dock's controller and
 * the three hotkeys. Loading hands the object to the controller, then gives each hotkey its stored
 * bindings; saving fills a new object from both. Without a dock, loading still restores the
 * hotkeys, while saving writes nothing, so the file on disk keeps its contents.
 */
#include "plugin/module-state.hpp"
#include "dock/marker-dock.hpp"
#include "host/plugin-log.hpp"

#include <obs-module.h>
#include <obs.hpp>
#include <util/platform.h>

#include <cerrno>
#include <cstring>

namespace tallyhook {

namespace {

// Points at the id variable instead of copying it, so load and save see the value it holds when
// they run, not when the table was built.
struct HotkeyKey {
	obs_hotkey_id *id;
	const char *key;
};

const HotkeyKey hotkey_keys[] = {
	{&start_hotkey_id, "hotkey_start"},
	{&end_hotkey_id, "hotkey_end"},
	{&mark_hotkey_id, "hotkey_mark"},
};

} // namespace

BPtr<char> settings_file_path()
{
	return obs_module_get_config_path(obs_current_module(), "settings.json");
}

void load_plugin_settings()
{
	if (BPtr<char> path = settings_file_path())
		load_plugin_settings_file(path);
}

void load_plugin_settings_file(const char *path)
{
	// Falls back to the "bak" copy when the main file can't be read; with neither, current
	// settings and bindings stay as they are.
	OBSDataAutoRelease settings = obs_data_create_from_json_file_safe(path, "bak");
	if (!settings)
		return;

	if (dock_instance)
		dock_instance->controller().loadSettings(settings);
	for (const HotkeyKey &entry : hotkey_keys) {
		if (OBSDataArrayAutoRelease bindings = obs_data_get_array(settings, entry.key))
			obs_hotkey_load(*entry.id, bindings);
	}
}

void save_plugin_settings()
{
	if (!dock_instance)
		return;

	// OBS does not create the module's configuration folder.
	if (BPtr<char> folder = obs_module_get_config_path(obs_current_module(), ""))
		os_mkdirs(folder);
	if (BPtr<char> path = settings_file_path())
		save_plugin_settings_file(path);
}

bool save_plugin_settings_file(const char *path)
{
	if (!dock_instance)
		return false;

	OBSDataAutoRelease settings = obs_data_create();
	dock_instance->controller().saveSettings(settings);
	for (const HotkeyKey &entry : hotkey_keys) {
		// An unregistered hotkey has no bindings to ask for, so its key is absent from the new
		// object.
		if (*entry.id == OBS_INVALID_HOTKEY_ID)
			continue;
		OBSDataArrayAutoRelease bindings = obs_hotkey_save(*entry.id);
		obs_data_set_array(settings, entry.key, bindings);
	}

	// OBS gives no reason; the system's is left in errno.
	errno = 0;
	// Written to a "tmp" file first and then swapped in, with the previous file kept as "bak", the
	// suffix the loader falls back to.
	const bool saved = obs_data_save_json_safe(settings, path, "tmp", "bak");
	if (!saved)
		tallyhook_log(LOG_WARNING, "Could not save settings to %s (%s)", path,
			      errno ? strerror(errno) : "no reason given");
	return saved;
}

} // namespace tallyhook
