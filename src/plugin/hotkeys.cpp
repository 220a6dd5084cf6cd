#include "plugin/hotkeys.hpp"
#include "host/module-text.hpp"
#include "session/marker-session.hpp"

#include <QMetaObject>

#include <obs-module.h>
#include <obs.hpp>

namespace tallyhook {

Hotkeys::Hotkeys(MarkerSession &session)
	: bindings{{
		  {&session, Key::Start, "tally_hook.start", "Tallyhook.Hotkey.Start", "hotkey_start",
		   OBS_INVALID_HOTKEY_ID},
		  {&session, Key::End, "tally_hook.end", "Tallyhook.Hotkey.End", "hotkey_end", OBS_INVALID_HOTKEY_ID},
		  {&session, Key::Mark, "tally_hook.mark", "Tallyhook.Hotkey.Mark", "hotkey_mark",
		   OBS_INVALID_HOTKEY_ID},
	  }},
	  quickNotes(session)
{
}

Hotkeys::~Hotkeys()
{
	unregisterAll();
}

void Hotkeys::registerAll()
{
	for (Binding &binding : bindings) {
		if (binding.id != OBS_INVALID_HOTKEY_ID)
			continue;
		// Named like the panel, so that they stand together under Settings > Hotkeys.
		const QByteArray description = text(binding.descriptionKey).arg(text("Tallyhook.Dock")).toUtf8();
		binding.id = obs_hotkey_register_frontend(binding.name, description.constData(), pressed, &binding);
	}
	quickNotes.registerAll();
}

void Hotkeys::unregisterAll()
{
	for (Binding &binding : bindings) {
		if (binding.id != OBS_INVALID_HOTKEY_ID) {
			obs_hotkey_unregister(binding.id);
			binding.id = OBS_INVALID_HOTKEY_ID;
		}
	}
	quickNotes.unregisterAll();
}

void Hotkeys::loadBindings(obs_data_t *settings)
{
	for (const Binding &binding : bindings) {
		if (binding.id == OBS_INVALID_HOTKEY_ID)
			continue;
		if (OBSDataArrayAutoRelease keys = obs_data_get_array(settings, binding.settingsKey))
			obs_hotkey_load(binding.id, keys);
	}
	quickNotes.loadBindings(settings);
}

void Hotkeys::saveBindings(obs_data_t *settings) const
{
	for (const Binding &binding : bindings) {
		if (binding.id == OBS_INVALID_HOTKEY_ID)
			continue;
		OBSDataArrayAutoRelease keys = obs_hotkey_save(binding.id);
		obs_data_set_array(settings, binding.settingsKey, keys);
	}
	quickNotes.saveBindings(settings);
}

// On the host's hotkey thread (or a websocket worker): time the press now,
// since the UI thread may be busy for a while, and hand it over.
void Hotkeys::pressed(void *data, obs_hotkey_id, obs_hotkey_t *, bool down)
{
	if (!down)
		return;
	const Binding &binding = *static_cast<const Binding *>(data);
	MarkerSession *session = binding.session;
	const Key key = binding.key;
	const SessionClock::PressTime at = session->clock().pressTime();
	// Queued to the session itself: a press still waiting when the session
	// goes is dropped with it.
	QMetaObject::invokeMethod(
		session,
		[session, key, at] {
			switch (key) {
			case Key::Start:
				session->hotkeyStart(at);
				break;
			case Key::End:
				session->hotkeyEnd(at);
				break;
			case Key::Mark:
				session->hotkeyMark(at);
				break;
			}
		},
		Qt::QueuedConnection);
}

} // namespace tallyhook
