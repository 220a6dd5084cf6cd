#pragma once

#include "host/obs-host.hpp"
#include "model/quick-notes.hpp"

namespace tallyhook {

// The quick notes and the switches of the marks that come by themselves, as
// the settings file keeps them beside the panel's other settings:
// "quick_notes" [{"text", "kind": "mark"|"start"}], "mark_scene_changes"
// and "mark_pauses". Every switch is off until the user turns it on.
struct QuickNoteSettings {
	QuickNotes notes;
	bool markSceneChanges = false;
	bool markPauses = false;

	// A list that is not one, or that holds more than a list can, is read as
	// far as it can be and told in one log line; the rest loads as ever.
	void load(obs_data_t *settings);
	void save(obs_data_t *settings) const;
};

} // namespace tallyhook
