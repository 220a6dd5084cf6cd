/*
 * Moves the quick notes and the two switches between a settings object and the QuickNoteSettings
 * in memory. Loading replaces what was there, takes entries in list order until the limit is
 * reached, and gathers every rejection or cut in one report that becomes a single warning. Saving
 * builds a fresh list, so entries rejected at load are gone from it.
 */
#include "session/quick-note-settings.hpp"
#include "host/plugin-log.hpp"

#include <obs.hpp>

namespace tallyhook {

namespace {

const char quick_notes_key[] = "quick_notes";

} // namespace

void QuickNoteSettings::load(obs_data_t *settings)
{
	markSceneChanges = obs_data_get_bool(settings, "mark_scene_changes");
	markPauses = obs_data_get_bool(settings, "mark_pauses");
	// Cleared before the list is looked at, so a missing list leaves no notes from an earlier
	// load.
	notes.clear();

	OBSDataArrayAutoRelease list = obs_data_get_array(settings, quick_notes_key);
	if (!list) {
		// An older file has none; any other value is not a list.
		if (obs_data_has_user_value(settings, quick_notes_key))
			tallyhook_log(LOG_WARNING,
				      "Settings: \"quick_notes\" is not a list of quick notes; none loaded");
		return;
	}
	QuickNotes::LoadReport report;
	const size_t count = obs_data_array_count(list);
	for (size_t i = 0; i < count; ++i) {
		// The limit counts loaded notes, not list positions, so rejected entries use up no room.
		// If it is reached at i = 50 of 53, the last 3 are counted unread.
		if (notes.size() >= QuickNotes::maxCount) {
			report.entries += int(count - i);
			report.dropped += int(count - i);
			break;
		}
		OBSDataAutoRelease item = obs_data_array_item(list, i);
		// A text that is not a string reads as "", which is blank.
		notes.load(QString::fromUtf8(obs_data_get_string(item, "text")),
			   QString::fromUtf8(obs_data_get_string(item, "kind")), &report);
	}
	if (report.changed())
		tallyhook_log(LOG_WARNING,
			      "Settings: \"quick_notes\" held %d entries: %d loaded, %d left out as not a quick note "
			      "(no text, blank, twice, or a kind other than \"mark\" or \"start\"), %d beyond the "
			      "limit of %d, %d texts cut to %d characters",
			      report.entries, notes.size(), report.broken, report.dropped, QuickNotes::maxCount,
			      report.cut, QuickNotes::maxLength);
}

void QuickNoteSettings::save(obs_data_t *settings) const
{
	OBSDataArrayAutoRelease list = obs_data_array_create();
	for (const QuickNote &note : notes.notes()) {
		// The list takes its own reference to the item, so releasing this one each round is right.
		OBSDataAutoRelease item = obs_data_create();
		obs_data_set_string(item, "text", note.text.toUtf8().constData());
		obs_data_set_string(item, "kind", quickNoteKindName(note.kind).toUtf8().constData());
		obs_data_array_push_back(list, item);
	}
	obs_data_set_array(settings, quick_notes_key, list);
	obs_data_set_bool(settings, "mark_scene_changes", markSceneChanges);
	obs_data_set_bool(settings, "mark_pauses", markPauses);
}

} // namespace tallyhook
