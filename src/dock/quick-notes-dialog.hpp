#pragma once

#include "model/quick-notes.hpp"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tallyhook {

class MarkerSession;

// The quick notes and the marks that come by themselves, edited in place:
// every change goes to the session at once, so that a note's hotkey is there
// under Settings > Hotkeys as soon as the note is added. Each note shows its
// keys, or that it has none.
class QuickNotesDialog : public QDialog {
	Q_OBJECT

public:
	// openHotkeys opens OBS's hotkey settings and returns once they are
	// closed; without one the dialog only tells where they are.
	QuickNotesDialog(MarkerSession &session, std::function<void()> openHotkeys, QWidget *parent = nullptr);

	// What the buttons do, for the tests as for the user.
	void addNote();
	void changeNote();
	void removeNote();
	void moveNote(int by);

private:
	void showNotes(int selectRow);
	void refreshButtons();
	void noteSelected();
	void refuse(QuickNotes::Refusal refusal, const QString &cleanedText);
	QuickNote editedNote() const;
	int selectedRow() const;

	MarkerSession *markers;
	QTreeWidget *list = nullptr;
	QLineEdit *noteText = nullptr;
	QComboBox *kind = nullptr;
	QPushButton *addButton = nullptr;
	QPushButton *changeButton = nullptr;
	QPushButton *removeButton = nullptr;
	QPushButton *upButton = nullptr;
	QPushButton *downButton = nullptr;
	QLabel *refusal = nullptr;
	QLabel *count = nullptr;
	QCheckBox *sceneChanges = nullptr;
	QCheckBox *pauses = nullptr;
};

} // namespace tallyhook
