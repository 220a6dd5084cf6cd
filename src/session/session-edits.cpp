#include "session/marker-session.hpp"

namespace tallyhook {

// Edits come back from dialogs with nested event loops: a new session may
// have begun meanwhile, and markers are found again by id.

void MarkerSession::replaceMarker(const Watch &before, int id, bool wasOpen, Marker edited)
{
	Marker *stored = current.findMarker(id);
	if (startCount != before.startCount || !stored)
		return;
	if (edited.type == MarkerType::Clip && stored->type == MarkerType::Clip) {
		edited.open = stored->open;
		// Closed meanwhile (END hotkey): the dialog only knew the still-open
		// end, so keep the end that was given, with the note typed in the
		// dialog if there is one.
		if (wasOpen && !stored->open) {
			const QString note = edited.end.note.isEmpty() ? stored->end.note : edited.end.note;
			edited.end = stored->end;
			edited.end.note = note;
		}
	}
	if (stored->open && !edited.open)
		edited.end = TimePoint();
	edited.id = id;
	*stored = edited;
	noteChanged(id);
	commit();
}

void MarkerSession::removeMarker(const Watch &before, int id)
{
	if (startCount != before.startCount)
		return;
	for (int i = 0; i < current.markers.size(); ++i) {
		if (current.markers.at(i).id == id) {
			current.markers.removeAt(i);
			noteRemoved(id);
			commit();
			return;
		}
	}
}

void MarkerSession::setSessionNotes(const Watch &before, const QString &sessionNote, const QString &closingNote)
{
	if (startCount != before.startCount)
		return;
	current.sessionNote = sessionNote;
	current.closingNote = closingNote;
	commit();
}

} // namespace tallyhook
