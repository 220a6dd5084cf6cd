#include "dock/marker-dock.hpp"
#include "dialogs/confirm-delete.hpp"
#include "dialogs/edit-dialog.hpp"
#include "dialogs/session-notes-dialog.hpp"
#include "dock/panel-words.hpp"

namespace tallyhook {

// The dialogs of the list. They run nested event loops: the session takes
// their answers with the watch taken before, and finds markers again by id.

void MarkerDock::editSelected()
{
	const Session &session = markers->session();
	const Marker *marker = session.findMarker(currentMarkerId());
	if (!marker)
		return;
	const int id = marker->id;
	const MarkerSession::Watch before = markers->watch();
	const bool wasOpen = marker->open;

	EditDialog dialog(window(), *marker, markerName(marker->type, session.markerNumber(*marker)));
	if (pictureLoader && !picturesRecording().isEmpty())
		dialog.showPictures(*pictureLoader, picturesRecording());
	if (dialog.exec() != QDialog::Accepted)
		return;
	if (dialog.deleteRequested())
		markers->removeMarker(before, id);
	else
		markers->replaceMarker(before, id, wasOpen, dialog.result());
}

void MarkerDock::deleteSelected()
{
	const Session &session = markers->session();
	const Marker *marker = session.findMarker(currentMarkerId());
	if (!marker)
		return;
	const int id = marker->id;
	const MarkerSession::Watch before = markers->watch();

	if (confirmDeletion(window(), markerName(marker->type, session.markerNumber(*marker))))
		markers->removeMarker(before, id);
}

void MarkerDock::editSessionNotes()
{
	const Session &session = markers->session();
	if (session.notesPath.isEmpty())
		return;
	const MarkerSession::Watch before = markers->watch();

	SessionNotesDialog dialog(window(), session.kind, session.sessionNote, session.closingNote);
	if (dialog.exec() == QDialog::Accepted)
		markers->setSessionNotes(before, dialog.sessionNote(), dialog.closingNote());
}

} // namespace tallyhook
