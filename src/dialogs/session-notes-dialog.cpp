#include "dialogs/session-notes-dialog.hpp"
#include "dialogs/dialog-buttons.hpp"
#include "host/module-text.hpp"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tallyhook {

SessionNotesDialog::SessionNotesDialog(QWidget *parent, SessionKind kind, const QString &sessionNote,
				       const QString &closingNote)
	: QDialog(parent)
{
	const bool stream = kind == SessionKind::Stream;
	setWindowTitle(text(stream ? "Tallyhook.SessionNotes.StreamTitle" : "Tallyhook.SessionNotes.RecordingTitle"));
	setMinimumWidth(420);

	auto *layout = new QVBoxLayout(this);

	layout->addWidget(new QLabel(text("Tallyhook.SessionNotes.Overall"), this));
	sessionNoteEdit = new QPlainTextEdit(sessionNote, this);
	sessionNoteEdit->setPlaceholderText(
		text(stream ? "Tallyhook.SessionNotes.StreamAbout" : "Tallyhook.SessionNotes.RecordingAbout"));
	layout->addWidget(sessionNoteEdit);

	layout->addSpacing(4);
	auto *line = new QFrame(this);
	line->setFrameShape(QFrame::HLine);
	line->setFrameShadow(QFrame::Sunken);
	layout->addWidget(line);
	layout->addSpacing(4);

	layout->addWidget(new QLabel(text("Tallyhook.SessionNotes.Closing"), this));
	closingNoteEdit = new QPlainTextEdit(closingNote, this);
	closingNoteEdit->setPlaceholderText(text("Tallyhook.SessionNotes.ClosingHint"));
	layout->addWidget(closingNoteEdit);

	// The notes are free text; Tab should leave the box rather than indent.
	sessionNoteEdit->setTabChangesFocus(true);
	closingNoteEdit->setTabChangesFocus(true);

	layout->addWidget(saveCancelButtons(this));

	sessionNoteEdit->setFocus();
}

SessionNotesDialog::~SessionNotesDialog() = default;

QString SessionNotesDialog::sessionNote() const
{
	return sessionNoteEdit->toPlainText().trimmed();
}

QString SessionNotesDialog::closingNote() const
{
	return closingNoteEdit->toPlainText().trimmed();
}

} // namespace tallyhook
