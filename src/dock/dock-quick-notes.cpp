/*
 * Puts the quick notes into the panel: a row that marks with a note when pressed, and a button
 * that opens the dialog for editing them. The row is filled again when the notes change and after
 * the dialog closes.
 */
#include "dock/marker-dock.hpp"
#include "dock/obs-hotkey-settings.hpp"
#include "dock/quick-note-row.hpp"
#include "dock/quick-notes-dialog.hpp"
#include "host/module-text.hpp"

#include <QPushButton>

namespace tallyhook {

void MarkerDock::buildQuickNotes()
{
	// The press time is read inside the callback, so a note gets the moment of its press, not that
	// of building the row.
	quickNoteRow = new QuickNoteRow(
		[this](const QuickNote &note) { markers->pressQuickNote(markers->clock().pressTime(), note); }, this);
	quickNotesButton = new QPushButton(text("Tallyhook.Panel.QuickNotes"), this);
	quickNotesButton->setObjectName(QStringLiteral("quickNotesButton"));
	quickNotesButton->setToolTip(text("Tallyhook.Panel.QuickNotes.Tip"));
	connect(quickNotesButton, &QPushButton::clicked, this, &MarkerDock::editQuickNotes);
	connect(markers, &MarkerSession::quickNotesChanged, this, &MarkerDock::refreshQuickNotes);
	refreshQuickNotes();
}

void MarkerDock::refreshQuickNotes()
{
	quickNoteRow->showNotes(markers->quickNotes(),
				[this](const QString &note) { return markers->quickNoteKeys(note); });
}

void MarkerDock::editQuickNotes()
{
	QuickNotesDialog dialog(*markers, obsHotkeySettings(), window());
	dialog.exec();
	// The keys may have changed meanwhile, in OBS's settings.
	refreshQuickNotes();
}

} // namespace tallyhook
