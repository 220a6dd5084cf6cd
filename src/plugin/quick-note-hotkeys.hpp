#pragma once

#include "host/obs-host.hpp"
#include "model/quick-notes.hpp"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace tallyhook {

class MarkerSession;

// One frontend hotkey per quick note ("Zara Dudor: MARK Goal"), registered
// when the note comes and unregistered when it goes, as the session's list
// changes. A press is timed on the hotkey's thread, as MARK's is, and marks on
// the UI thread with the note's text. The session must outlive this.
class QuickNoteHotkeys : public QObject {
	Q_OBJECT

public:
	explicit QuickNoteHotkeys(MarkerSession &session);
	~QuickNoteHotkeys() override;

	// From now on the hotkeys follow the session's quick notes.
	void registerAll();
	// OBS calls none of them once this returns; they stay unregistered.
	void unregisterAll();

	// Each quick note's key bindings, kept in its entry of "quick_notes"
	// under "keys" (after the session has written the list).
	void loadBindings(obs_data_t *settings);
	void saveBindings(obs_data_t *settings) const;
	// "F5, Shift+G", empty when the note's hotkey has no key.
	QString keysText(const QString &text) const;

private:
	// What one hotkey's callback gets as its data: never changed while it is
	// registered, so that the hotkey thread reads it without a lock.
	struct Entry {
		MarkerSession *session;
		QuickNote note;
		obs_hotkey_id id;
	};

	static void pressed(void *data, obs_hotkey_id id, obs_hotkey_t *hotkey, bool down);
	void follow();
	void registerEntry(Entry &entry, obs_data_array_t *keys);
	const Entry *find(const QString &text) const;

	MarkerSession *session;
	bool active = false;
	std::vector<std::unique_ptr<Entry>> entries;
};

} // namespace tallyhook
