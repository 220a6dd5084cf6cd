#include "marker-dock.hpp"
#include "edit-dialog.hpp"
#include "session-notes-dialog.hpp"

#include <QMessageBox>
#include <QTreeWidget>

// Dialogs run nested event loops; a new session may begin meanwhile
// (sessionStartCount) and markers are found again by id afterwards.

namespace {

// The marker of the list's current row, if it still exists.
const Marker *currentMarker(const QTreeWidget *tree, const Session &session)
{
	const QTreeWidgetItem *item = tree->currentItem();
	return item ? session.findMarker(item->data(0, MarkerDock::markerIdRole).toInt()) : nullptr;
}

void removeMarker(Session &session, int id)
{
	for (int i = 0; i < session.markers.size(); ++i) {
		if (session.markers.at(i).id == id) {
			session.markers.removeAt(i);
			return;
		}
	}
}

} // namespace

void MarkerDock::editSelected()
{
	const Marker *marker = currentMarker(markerTree, session);
	if (!marker)
		return;
	const int id = marker->id;
	const qint64 startCount = sessionStartCount;
	const bool wasOpen = marker->open;

	EditDialog dialog(window(), *marker, session.markerLabel(*marker));
	const bool accepted = dialog.exec() == QDialog::Accepted;

	Marker *stored = session.findMarker(id);
	if (!accepted || sessionStartCount != startCount || !stored)
		return;

	if (dialog.deleteRequested()) {
		removeMarker(session, id);
	} else {
		Marker edited = dialog.result();
		if (edited.type == Clip && stored->type == Clip) {
			edited.open = stored->open;
			// Closed meanwhile (END hotkey): the dialog only knew the
			// still-open end, so keep the end that was given, with the
			// note typed in the dialog if there is one.
			if (wasOpen && !stored->open) {
				const QString note = edited.end.note.isEmpty() ? stored->end.note : edited.end.note;
				edited.end = stored->end;
				edited.end.note = note;
			}
		}
		if (stored->open && !edited.open)
			edited.end = TimePoint();
		*stored = edited;
	}
	commit();
}

void MarkerDock::deleteSelected()
{
	const Marker *marker = currentMarker(markerTree, session);
	if (!marker)
		return;
	const int id = marker->id;
	const qint64 startCount = sessionStartCount;

	const QMessageBox::StandardButton answer = QMessageBox::question(
		window(), QStringLiteral("Delete"),
		QStringLiteral("Delete %1? This cannot be undone.").arg(session.markerLabel(*marker)),
		QMessageBox::Yes | QMessageBox::No);
	if (answer != QMessageBox::Yes || sessionStartCount != startCount)
		return;
	removeMarker(session, id);
	commit();
}

void MarkerDock::editSessionNotes()
{
	if (session.notesPath.isEmpty())
		return;
	const qint64 startCount = sessionStartCount;

	SessionNotesDialog dialog(window(),
				  session.kind == Stream ? QStringLiteral("Stream") : QStringLiteral("Recording"),
				  session.sessionNote, session.closingNote);
	if (dialog.exec() != QDialog::Accepted || sessionStartCount != startCount)
		return;
	session.sessionNote = dialog.sessionNote();
	session.closingNote = dialog.closingNote();
	commit();
}
