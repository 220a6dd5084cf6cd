#include "plugin/quick-note-hotkeys.hpp"
#include "host/module-text.hpp"
#include "session/marker-session.hpp"

#include <QMetaObject>
#include <QSet>
#include <QStringList>

#include <obs-module.h>
#include <obs.hpp>
#include <util/dstr.h>

namespace tallyhook {

namespace {

const char keys_key[] = "keys";

} // namespace

QuickNoteHotkeys::QuickNoteHotkeys(MarkerSession &session) : session(&session)
{
	connect(&session, &MarkerSession::quickNotesChanged, this, &QuickNoteHotkeys::follow);
	session.setQuickNoteKeys([this](const QString &text) { return keysText(text); });
}

QuickNoteHotkeys::~QuickNoteHotkeys()
{
	session->setQuickNoteKeys({});
	unregisterAll();
}

void QuickNoteHotkeys::registerAll()
{
	active = true;
	follow();
}

void QuickNoteHotkeys::unregisterAll()
{
	active = false;
	for (const std::unique_ptr<Entry> &entry : entries)
		obs_hotkey_unregister(entry->id);
	// OBS holds its hotkeys' lock while it calls one: none runs any more.
	entries.clear();
}

void QuickNoteHotkeys::registerEntry(Entry &entry, obs_data_array_t *keys)
{
	const QString kind = text(entry.note.kind == QuickNoteKind::Start ? "Tallyhook.Hotkey.QuickStart"
									  : "Tallyhook.Hotkey.QuickMark");
	// The note's own text is the user's: never translated.
	const QByteArray description = kind.arg(text("Tallyhook.Dock"), entry.note.text).toUtf8();
	const QByteArray name = quickNoteHotkeyName(entry.note.text).toUtf8();
	entry.id = obs_hotkey_register_frontend(name.constData(), description.constData(), pressed, &entry);
	if (keys && entry.id != OBS_INVALID_HOTKEY_ID)
		obs_hotkey_load(entry.id, keys);
}

// The registered hotkeys to match the session's list: a note that stays
// keeps its hotkey; one whose text or kind changed gets a new hotkey with
// the old one's keys, and a new one a hotkey without keys.
void QuickNoteHotkeys::follow()
{
	if (!active)
		return;
	const QuickNotes &notes = session->quickNotes();
	std::vector<std::unique_ptr<Entry>> kept(size_t(notes.size()));
	std::vector<std::unique_ptr<Entry>> gone;
	for (std::unique_ptr<Entry> &entry : entries) {
		const int index = notes.indexOf(entry->note.text);
		if (index >= 0 && notes.at(index) == entry->note)
			kept[size_t(index)] = std::move(entry);
		else
			gone.push_back(std::move(entry));
	}
	// One note changed in place (the dialog changes one at a time): its
	// keys go with it. Which one it was, the order tells.
	size_t fresh = 0;
	for (size_t i = 0; i < kept.size(); ++i)
		fresh += kept[i] ? 0 : 1;
	OBSDataArrayAutoRelease carried;
	const QString changedFrom = gone.size() == 1 && fresh == 1 ? gone.front()->note.text : QString();
	if (!changedFrom.isEmpty())
		carried = obs_hotkey_save(gone.front()->id);
	for (const std::unique_ptr<Entry> &entry : gone)
		obs_hotkey_unregister(entry->id);
	gone.clear();

	for (size_t i = 0; i < kept.size(); ++i) {
		if (kept[i])
			continue;
		kept[i] = std::make_unique<Entry>(Entry{session, notes.at(int(i)), OBS_INVALID_HOTKEY_ID});
		registerEntry(*kept[i], carried);
	}
	entries = std::move(kept);
}

const QuickNoteHotkeys::Entry *QuickNoteHotkeys::find(const QString &text) const
{
	for (const std::unique_ptr<Entry> &entry : entries) {
		if (entry->note.text == text)
			return entry.get();
	}
	return nullptr;
}

void QuickNoteHotkeys::loadBindings(obs_data_t *settings)
{
	OBSDataArrayAutoRelease list = obs_data_get_array(settings, "quick_notes");
	if (!list)
		return;
	const size_t count = obs_data_array_count(list);
	// Only the entries that became quick notes have hotkeys, as the list
	// took them: the first entry of a text with a known kind. At most
	// maxCount, among the first entries unless many were broken.
	QSet<const Entry *> found;
	for (size_t i = 0; i < count && found.size() < int(entries.size()); ++i) {
		OBSDataAutoRelease item = obs_data_array_item(list, i);
		QuickNoteKind kind;
		if (!parseQuickNoteKind(QString::fromUtf8(obs_data_get_string(item, "kind")), &kind))
			continue;
		const Entry *entry = find(QuickNotes::cleanText(QString::fromUtf8(obs_data_get_string(item, "text"))));
		if (!entry || found.contains(entry))
			continue;
		found.insert(entry);
		OBSDataArrayAutoRelease keys = obs_data_get_array(item, keys_key);
		if (keys && entry->id != OBS_INVALID_HOTKEY_ID)
			obs_hotkey_load(entry->id, keys);
	}
}

void QuickNoteHotkeys::saveBindings(obs_data_t *settings) const
{
	OBSDataArrayAutoRelease list = obs_data_get_array(settings, "quick_notes");
	if (!list)
		return;
	// Made anew: an item of the list may be a copy.
	OBSDataArrayAutoRelease withKeys = obs_data_array_create();
	const size_t count = obs_data_array_count(list);
	for (size_t i = 0; i < count; ++i) {
		OBSDataAutoRelease item = obs_data_array_item(list, i);
		OBSDataAutoRelease copy = obs_data_create();
		obs_data_apply(copy, item);
		const Entry *entry = find(QString::fromUtf8(obs_data_get_string(item, "text")));
		if (entry && entry->id != OBS_INVALID_HOTKEY_ID) {
			OBSDataArrayAutoRelease keys = obs_hotkey_save(entry->id);
			obs_data_set_array(copy, keys_key, keys);
		}
		obs_data_array_push_back(withKeys, copy);
	}
	obs_data_set_array(settings, "quick_notes", withKeys);
}

QString QuickNoteHotkeys::keysText(const QString &text) const
{
	const Entry *entry = find(text);
	if (!entry || entry->id == OBS_INVALID_HOTKEY_ID)
		return QString();
	OBSDataArrayAutoRelease keys = obs_hotkey_save(entry->id);
	if (!keys)
		return QString();
	QStringList combinations;
	const size_t count = obs_data_array_count(keys);
	for (size_t i = 0; i < count; ++i) {
		OBSDataAutoRelease binding = obs_data_array_item(keys, i);
		obs_key_combination_t combination = {};
		combination.key = obs_key_from_name(obs_data_get_string(binding, "key"));
		if (obs_data_get_bool(binding, "shift"))
			combination.modifiers |= INTERACT_SHIFT_KEY;
		if (obs_data_get_bool(binding, "control"))
			combination.modifiers |= INTERACT_CONTROL_KEY;
		if (obs_data_get_bool(binding, "alt"))
			combination.modifiers |= INTERACT_ALT_KEY;
		if (obs_data_get_bool(binding, "command"))
			combination.modifiers |= INTERACT_COMMAND_KEY;
		struct dstr words = {};
		obs_key_combination_to_str(combination, &words);
		if (words.array && *words.array)
			combinations << QString::fromUtf8(words.array);
		dstr_free(&words);
	}
	return combinations.join(QStringLiteral(", "));
}

// On the host's hotkey thread (or a websocket worker): timed now, as MARK is,
// and handed over with a copy of the note, so that a note removed meanwhile
// still marks what was pressed.
void QuickNoteHotkeys::pressed(void *data, obs_hotkey_id, obs_hotkey_t *, bool down)
{
	if (!down)
		return;
	const Entry &entry = *static_cast<const Entry *>(data);
	MarkerSession *session = entry.session;
	const QuickNote note = entry.note;
	const SessionClock::PressTime at = session->clock().pressTime();
	QMetaObject::invokeMethod(
		session, [session, note, at] { session->pressQuickNote(at, note); }, Qt::QueuedConnection);
}

} // namespace tallyhook
