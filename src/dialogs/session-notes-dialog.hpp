#pragma once

#include "model/session.hpp"

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QWidget;

namespace tallyhook {

// Edits the overall note (top of the notes file) and the closing note (bottom).
class SessionNotesDialog : public QDialog {
	Q_OBJECT

public:
	SessionNotesDialog(QWidget *parent, SessionKind kind, const QString &sessionNote, const QString &closingNote);
	~SessionNotesDialog() override;

	QString sessionNote() const;
	QString closingNote() const;

private:
	QPlainTextEdit *sessionNoteEdit = nullptr;
	QPlainTextEdit *closingNoteEdit = nullptr;
};

} // namespace tallyhook
