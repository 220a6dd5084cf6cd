#pragma once

#include "host/obs-host.hpp"

#include <util/util.hpp>

namespace tallyhook {

class MarkerDock;

// Module-wide state; touched on the UI thread only, except that the hotkey
// callback reads dock_instance.
extern MarkerDock *dock_instance;
extern obs_hotkey_id start_hotkey_id;
extern obs_hotkey_id end_hotkey_id;
extern obs_hotkey_id mark_hotkey_id;

void register_hotkeys();
void unregister_hotkeys();
void on_hotkey(void *data, obs_hotkey_id id, obs_hotkey_t *hotkey, bool pressed);

BPtr<char> settings_file_path();
void load_plugin_settings();
void save_plugin_settings();
// The same for a settings file given by its path (the module's own file is
// found through OBS).
void load_plugin_settings_file(const char *path);
bool save_plugin_settings_file(const char *path);

} // namespace tallyhook
