#include "plugin/module-state.hpp"
#include "dock/marker-dock.hpp"

#include <QMetaObject>

#include <obs-module.h>

namespace tallyhook {

obs_hotkey_id start_hotkey_id = OBS_INVALID_HOTKEY_ID;
obs_hotkey_id end_hotkey_id = OBS_INVALID_HOTKEY_ID;
obs_hotkey_id mark_hotkey_id = OBS_INVALID_HOTKEY_ID;

void register_hotkeys()
{
	start_hotkey_id = obs_hotkey_register_frontend("tally_hook.start", obs_module_text("Tallyhook.Hotkey.Start"),
						       on_hotkey, reinterpret_cast<void *>(intptr_t(0)));
	end_hotkey_id = obs_hotkey_register_frontend("tally_hook.end", obs_module_text("Tallyhook.Hotkey.End"),
						     on_hotkey, reinterpret_cast<void *>(intptr_t(1)));
	mark_hotkey_id = obs_hotkey_register_frontend("tally_hook.mark", obs_module_text("Tallyhook.Hotkey.Mark"),
						      on_hotkey, reinterpret_cast<void *>(intptr_t(2)));
}

void unregister_hotkeys()
{
	for (obs_hotkey_id *id : {&start_hotkey_id, &end_hotkey_id, &mark_hotkey_id}) {
		if (*id != OBS_INVALID_HOTKEY_ID) {
			obs_hotkey_unregister(*id);
			*id = OBS_INVALID_HOTKEY_ID;
		}
	}
}

// Called on the host's hotkey thread (or a websocket worker): read the time
// of the press, hand it to the UI thread and return at once.
void on_hotkey(void *data, obs_hotkey_id, obs_hotkey_t *, bool pressed)
{
	MarkerDock *dock = dock_instance;
	if (!pressed || !dock)
		return;
	const intptr_t which = reinterpret_cast<intptr_t>(data);
	// Timed now, at the press: the UI thread may be busy for a while.
	const MarkerSession::PressTime at = dock->controller().pressTime();
	QMetaObject::invokeMethod(
		dock,
		[which, at] {
			MarkerDock *current = dock_instance;
			if (!current)
				return;
			MarkerSession &session = current->controller();
			if (which == 0)
				session.hotkeyStart(at);
			else if (which == 1)
				session.hotkeyEnd(at);
			else
				session.hotkeyMark(at);
		},
		Qt::QueuedConnection);
}

} // namespace tallyhook
