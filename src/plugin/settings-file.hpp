#pragma once

// The module's settings file, "settings.json" in its configuration folder:
// the panel's three settings and the hotkeys' key bindings. Read once at
// load, written at every save of OBS and at its exit.

#include <util/util.hpp>

namespace tallyhook {

class Hotkeys;
class MarkerSession;

BPtr<char> settings_file_path();
void load_settings(MarkerSession &session, Hotkeys &hotkeys);
void save_settings(const MarkerSession &session, const Hotkeys &hotkeys);
// The same for a settings file given by its path.
void load_settings_file(const char *path, MarkerSession &session, Hotkeys &hotkeys);
bool save_settings_file(const char *path, const MarkerSession &session, const Hotkeys &hotkeys);

} // namespace tallyhook
