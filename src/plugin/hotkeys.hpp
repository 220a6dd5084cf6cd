#pragma once

#include "host/obs-host.hpp"
#include "plugin/quick-note-hotkeys.hpp"

#include <array>

namespace tallyhook {

class MarkerSession;

// The three frontend hotkeys, START, END and MARK, and one for each quick
// note. OBS calls them on its
// hotkey thread (obs-websocket's TriggerHotkeyByName on one of its workers):
// each press is timed there on the session's clock and handed to the UI
// thread. The session must outlive the registration.
class Hotkeys {
public:
	explicit Hotkeys(MarkerSession &session);
	~Hotkeys();
	Hotkeys(const Hotkeys &) = delete;
	Hotkeys &operator=(const Hotkeys &) = delete;

	void registerAll();
	// OBS calls none of them once this returns.
	void unregisterAll();

	// Their key bindings, which OBS 29 does not keep for a module.
	void loadBindings(obs_data_t *settings);
	void saveBindings(obs_data_t *settings) const;

private:
	enum class Key { Start, End, Mark };
	// What one hotkey's callback gets as its data: never changed while
	// registered, so the hotkey thread reads it without a lock.
	struct Binding {
		MarkerSession *session;
		Key key;
		const char *name;           // OBS's hotkey name
		const char *descriptionKey; // its text in the locale
		const char *settingsKey;    // its bindings in the settings file
		obs_hotkey_id id;
	};

	static void pressed(void *data, obs_hotkey_id id, obs_hotkey_t *hotkey, bool down);

	std::array<Binding, 3> bindings;
	QuickNoteHotkeys quickNotes;
};

} // namespace tallyhook
