/*
 * Moves settings between one JSON file and two owners, the session and the hotkeys, which read
 * from and write to the same data object. The path-less functions find the file in the module's
 * configuration folder and pass it to the ones that take a path, which do the work.
 */
#include "plugin/settings-file.hpp"
#include "host/plugin-log.hpp"
#include "plugin/hotkeys.hpp"
#include "session/marker-session.hpp"

#include <obs-module.h>
#include <obs.hpp>
#include <util/platform.h>

#include <cerrno>
#include <cstring>

namespace tallyhook {

BPtr<char> settings_file_path()
{
	return obs_module_get_config_path(obs_current_module(), "settings.json");
}

// A null path, when OBS can't name the folder, skips the load without a log line.
void load_settings(MarkerSession &session, Hotkeys &hotkeys)
{
	if (BPtr<char> path = settings_file_path())
		load_settings_file(path, session, hotkeys);
}

void load_settings_file(const char *path, MarkerSession &session, Hotkeys &hotkeys)
{
	OBSDataAutoRelease settings = obs_data_create_from_json_file_safe(path, "bak");
	// Neither the file nor its "bak" copy could be read, as on a first run: session and hotkeys
	// keep what they have.
	if (!settings)
		return;
	session.loadSettings(settings);
	hotkeys.loadBindings(settings);
}

void save_settings(const MarkerSession &session, const Hotkeys &hotkeys)
{
	// OBS does not create the module's configuration folder.
	if (BPtr<char> folder = obs_module_get_config_path(obs_current_module(), ""))
		os_mkdirs(folder);
	if (BPtr<char> path = settings_file_path())
		save_settings_file(path, session, hotkeys);
}

bool save_settings_file(const char *path, const MarkerSession &session, const Hotkeys &hotkeys)
{
	// Starts empty, so the file holds just what the session and the hotkeys put in now; keys from
	// an earlier file aren't carried over.
	OBSDataAutoRelease settings = obs_data_create();
	session.saveSettings(settings);
	hotkeys.saveBindings(settings);

	// OBS gives no reason; the system's is left in errno.
	errno = 0;
	const bool saved = obs_data_save_json_safe(settings, path, "tmp", "bak");
	if (!saved)
		tallyhook_log(LOG_WARNING, "Could not save settings to %s (%s)", path,
			      errno ? strerror(errno) : "no reason given");
	return saved;
}

} // namespace tallyhook
