#include "dialogs/session-notes-dialog.hpp"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tallyhook {

SessionNotesDialog::SessionNotesDialog(QWidget *parent, const QString &kindName, const QString &sessionNote,
				       const QString &closingNote)
	: QDialog(parent)
{
	setWindowTitle(QStringLiteral("%1 notes").arg(kindName));
	setMinimumWidth(420);

	auto *layout = new QVBoxLayout(this);

	layout->addWidget(new QLabel(QStringLiteral("Overall note (top of the file):"), this));
	sessionNoteEdit = new QPlainTextEdit(sessionNote, this);
	sessionNoteEdit->setPlaceholderText(QStringLiteral("What is this %1 about?").arg(kindName.toLower()));
	layout->addWidget(sessionNoteEdit);

	layout->addSpacing(4);
	auto *line = new QFrame(this);
	line->setFrameShape(QFrame::HLine);
	line->setFrameShadow(QFrame::Sunken);
	layout->addWidget(line);
	layout->addSpacing(4);

	layout->addWidget(new QLabel(QStringLiteral("Closing note (bottom of the file):"), this));
	closingNoteEdit = new QPlainTextEdit(closingNote, this);
	closingNoteEdit->setPlaceholderText(QStringLiteral("Anything to remember when editing?"));
	layout->addWidget(closingNoteEdit);

	// The notes are free text; Tab should leave the box rather than indent.
	sessionNoteEdit->setTabChangesFocus(true);
	closingNoteEdit->setTabChangesFocus(true);

	auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
	connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	layout->addWidget(buttons);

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
