/*
 * Lets the user add, change, remove and reorder quick notes, and switch the two automatic kinds of
 * marks. The session holds the notes; the list is a copy of them that showNotes fills again after
 * each edit and whenever the session reports a change. Selecting a row loads its note into the
 * fields, and Add or Change sends the fields back to the session. The session's answer passes
 * through refuse, which shows or hides the reason. Row numbers in the list and indexes in the
 * session must agree, as every action finds its note by the selected row.
 */
#include "dock/quick-notes-dialog.hpp"
#include "dialogs/fit-to-contents.hpp"
#include "dock/attention-colour.hpp"
#include "host/module-text.hpp"
#include "session/marker-session.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tallyhook {

namespace {

QString kindWord(QuickNoteKind kind)
{
	return text(kind == QuickNoteKind::Start ? "Tallyhook.QuickNotes.KindStart" : "Tallyhook.QuickNotes.KindMark");
}

} // namespace

QuickNotesDialog::QuickNotesDialog(MarkerSession &session, std::function<void()> openHotkeys, QWidget *parent)
	: QDialog(parent), markers(&session)
{
	setWindowTitle(text("Tallyhook.QuickNotes.Title"));
	setMinimumWidth(420);
	auto *layout = new QVBoxLayout(this);

	auto *about = new QLabel(text("Tallyhook.QuickNotes.About").arg(QuickNotes::maxCount), this);
	about->setWordWrap(true);
	layout->addWidget(about);

	list = new QTreeWidget(this);
	list->setObjectName(QStringLiteral("quickNoteList"));
	list->setColumnCount(3);
	list->setHeaderLabels({text("Tallyhook.QuickNotes.Note"), text("Tallyhook.QuickNotes.Kind"),
			       text("Tallyhook.QuickNotes.Key")});
	list->setRootIsDecorated(false);
	list->setItemsExpandable(false);
	list->setSelectionMode(QAbstractItemView::SingleSelection);
	// Without this the key column would take the spare width, which belongs to the note's text.
	list->header()->setStretchLastSection(false);
	list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
	list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
	list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
	layout->addWidget(list, 1);

	auto *order = new QHBoxLayout();
	upButton = new QPushButton(text("Tallyhook.QuickNotes.Up"), this);
	upButton->setObjectName(QStringLiteral("quickNoteUp"));
	downButton = new QPushButton(text("Tallyhook.QuickNotes.Down"), this);
	downButton->setObjectName(QStringLiteral("quickNoteDown"));
	removeButton = new QPushButton(text("Tallyhook.QuickNotes.Remove"), this);
	removeButton->setObjectName(QStringLiteral("quickNoteRemove"));
	count = new QLabel(this);
	count->setObjectName(QStringLiteral("quickNoteCount"));
	order->addWidget(upButton);
	order->addWidget(downButton);
	order->addWidget(removeButton);
	order->addStretch();
	order->addWidget(count);
	layout->addLayout(order);

	auto *editor = new QGridLayout();
	editor->addWidget(new QLabel(text("Tallyhook.QuickNotes.Text"), this), 0, 0);
	noteText = new QLineEdit(this);
	noteText->setObjectName(QStringLiteral("quickNoteText"));
	noteText->setPlaceholderText(text("Tallyhook.QuickNotes.TextHint"));
	editor->addWidget(noteText, 0, 1, 1, 3);
	editor->addWidget(new QLabel(text("Tallyhook.QuickNotes.Kind"), this), 1, 0);
	kind = new QComboBox(this);
	kind->setObjectName(QStringLiteral("quickNoteKind"));
	// The kind travels as the item's data, so the order or wording of the entries can change
	// without touching editedNote or noteSelected.
	kind->addItem(kindWord(QuickNoteKind::Mark), int(QuickNoteKind::Mark));
	kind->addItem(kindWord(QuickNoteKind::Start), int(QuickNoteKind::Start));
	editor->addWidget(kind, 1, 1);
	addButton = new QPushButton(text("Tallyhook.QuickNotes.Add"), this);
	addButton->setObjectName(QStringLiteral("quickNoteAdd"));
	changeButton = new QPushButton(text("Tallyhook.QuickNotes.Change"), this);
	changeButton->setObjectName(QStringLiteral("quickNoteChange"));
	editor->addWidget(addButton, 1, 2);
	editor->addWidget(changeButton, 1, 3);
	editor->setColumnStretch(1, 1);
	layout->addLayout(editor);

	refusal = new QLabel(this);
	refusal->setObjectName(QStringLiteral("quickNoteRefusal"));
	refusal->setWordWrap(true);
	QPalette warning = refusal->palette();
	// Worked out from the list's palette, so the list must exist by now.
	warning.setColor(QPalette::WindowText, attentionColour(list->palette()));
	refusal->setPalette(warning);
	refusal->setVisible(false);
	layout->addWidget(refusal);

	auto *keys = new QHBoxLayout();
	auto *keysAbout = new QLabel(text("Tallyhook.QuickNotes.KeysAbout").arg(text("Tallyhook.Dock")), this);
	keysAbout->setWordWrap(true);
	keys->addWidget(keysAbout, 1);
	if (openHotkeys) {
		auto *hotkeys = new QPushButton(text("Tallyhook.QuickNotes.OpenHotkeys"), this);
		hotkeys->setObjectName(QStringLiteral("quickNoteHotkeys"));
		keys->addWidget(hotkeys);
		connect(hotkeys, &QPushButton::clicked, this, [this, openHotkeys] {
			openHotkeys();
			// The keys may have changed there.
			showNotes(selectedRow());
		});
	}
	layout->addLayout(keys);

	sceneChanges = new QCheckBox(text("Tallyhook.QuickNotes.MarkScenes"), this);
	sceneChanges->setObjectName(QStringLiteral("markSceneChanges"));
	// Both boxes are set before their signals are connected, so that opening the dialog writes
	// nothing back to the session.
	sceneChanges->setChecked(session.markSceneChanges());
	pauses = new QCheckBox(text("Tallyhook.QuickNotes.MarkPauses"), this);
	pauses->setObjectName(QStringLiteral("markPauses"));
	pauses->setChecked(session.markPauses());
	layout->addWidget(sceneChanges);
	layout->addWidget(pauses);
	connect(sceneChanges, &QCheckBox::toggled, this, [this](bool on) { markers->setMarkSceneChanges(on); });
	connect(pauses, &QCheckBox::toggled, this, [this](bool on) { markers->setMarkPauses(on); });

	auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
	buttons->button(QDialogButtonBox::Close)->setText(text("Tallyhook.QuickNotes.Close"));
	// Close has the reject role, so it arrives as rejected. There is nothing to undo or save: the
	// edits are already with the session.
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	layout->addWidget(buttons);

	connect(list, &QTreeWidget::itemSelectionChanged, this, &QuickNotesDialog::noteSelected);
	connect(addButton, &QPushButton::clicked, this, &QuickNotesDialog::addNote);
	connect(changeButton, &QPushButton::clicked, this, &QuickNotesDialog::changeNote);
	connect(removeButton, &QPushButton::clicked, this, &QuickNotesDialog::removeNote);
	connect(upButton, &QPushButton::clicked, this, [this] { moveNote(-1); });
	connect(downButton, &QPushButton::clicked, this, [this] { moveNote(1); });
	connect(noteText, &QLineEdit::returnPressed, this, &QuickNotesDialog::addNote);
	// Another change (a remote tool's, a load) shows at once too.
	connect(markers, &MarkerSession::quickNotesChanged, this, [this] {
		// The selection is kept by row number, not by note: if a note was put in above it from
		// elsewhere, the same row now selects another note.
		showNotes(selectedRow());
		// setChecked emits toggled only when the state differs, so a box that already agrees with
		// the session sends nothing back.
		sceneChanges->setChecked(markers->markSceneChanges());
		pauses->setChecked(markers->markPauses());
	});

	// With -1 no row is selected, so only Add can be enabled at first, and the fields start empty
	// for a new note.
	showNotes(-1);
	fitToContents(this);
	noteText->setFocus();
}

void QuickNotesDialog::showNotes(int selectRow)
{
	const QuickNotes &notes = markers->quickNotes();
	// Clearing and selecting would otherwise run noteSelected, which would overwrite what is being
	// typed and hide a refusal. So a row selected from here does not load its note into the
	// fields.
	const QSignalBlocker quiet(list);
	list->clear();
	for (int i = 0; i < notes.size(); ++i) {
		const QuickNote &note = notes.at(i);
		const QString keys = markers->quickNoteKeys(note.text);
		// Given the list as parent, the item appends itself, so row i is note i.
		auto *item = new QTreeWidgetItem(list, {note.text, kindWord(note.kind),
							keys.isEmpty() ? text("Tallyhook.QuickNotes.NoKey") : keys});
		item->setToolTip(0, note.text);
	}
	// When the last of four notes is removed, row 3 is asked for but three are left, so row 2 is
	// selected. When none are left, row 0 becomes -1 and nothing is selected.
	if (selectRow >= notes.size())
		selectRow = notes.size() - 1;
	if (selectRow >= 0)
		list->setCurrentItem(list->topLevelItem(selectRow));
	count->setText(text("Tallyhook.QuickNotes.Count").arg(notes.size()).arg(QuickNotes::maxCount));
	// The list's signals are still blocked here, so noteSelected has not done this.
	refreshButtons();
}

void QuickNotesDialog::refreshButtons()
{
	const int notes = markers->quickNotes().size();
	const int row = selectedRow();
	changeButton->setEnabled(row >= 0);
	removeButton->setEnabled(row >= 0);
	// With three notes, row 0 can only go down (0 + 1 < 3) and row 2 only up (2 + 1 is not below
	// 3). Without a selection, row is -1 and both are off.
	upButton->setEnabled(row > 0);
	downButton->setEnabled(row >= 0 && row + 1 < notes);
	// Enter in the text field calls addNote without this button, so the session's answer still
	// decides there.
	addButton->setEnabled(notes < QuickNotes::maxCount);
}

void QuickNotesDialog::noteSelected()
{
	const int row = selectedRow();
	// When the selection goes away the fields keep their text, so that it can still be added as a
	// new note.
	if (row >= 0) {
		const QuickNote &note = markers->quickNotes().at(row);
		noteText->setText(note.text);
		kind->setCurrentIndex(kind->findData(int(note.kind)));
	}
	// The reason belonged to an earlier attempt and no longer fits the note now selected.
	refusal->setVisible(false);
	refreshButtons();
}

int QuickNotesDialog::selectedRow() const
{
	const QList<QTreeWidgetItem *> selected = list->selectedItems();
	// Single selection leaves at most one item; -1 stands for none, and the callers test for it
	// before they use the row as an index.
	return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

QuickNote QuickNotesDialog::editedNote() const
{
	// The text goes out as typed; cleanText is applied separately for the message about a
	// duplicate.
	return {noteText->text(), QuickNoteKind(kind->currentData().toInt())};
}

void QuickNotesDialog::refuse(QuickNotes::Refusal why, const QString &cleanedText)
{
	// Called after each attempt to add or change, also a successful one: None takes away the
	// reason left by the attempt before. The other cases set their text and fall out of the switch
	// to be shown.
	switch (why) {
	case QuickNotes::Refusal::None:
		refusal->setVisible(false);
		return;
	case QuickNotes::Refusal::Blank:
		refusal->setText(text("Tallyhook.QuickNotes.Blank"));
		break;
	case QuickNotes::Refusal::Duplicate:
		refusal->setText(text("Tallyhook.QuickNotes.Duplicate").arg(cleanedText));
		break;
	case QuickNotes::Refusal::Full:
		refusal->setText(text("Tallyhook.QuickNotes.Full").arg(QuickNotes::maxCount));
		break;
	}
	refusal->setVisible(true);
}

void QuickNotesDialog::addNote()
{
	const QuickNote note = editedNote();
	const QuickNotes::Refusal why = markers->addQuickNote(note);
	refuse(why, QuickNotes::cleanText(note.text));
	// The last row is selected for the new note. The field is emptied only on success, so that a
	// refused text stays there to be corrected.
	if (why == QuickNotes::Refusal::None) {
		showNotes(markers->quickNotes().size() - 1);
		noteText->clear();
	}
}

void QuickNotesDialog::changeNote()
{
	// Read before the session is changed, as its change signal fills the list again. The test
	// below is needed although the button is off without a selection, because the method is
	// public.
	const int row = selectedRow();
	if (row < 0)
		return;
	const QuickNote note = editedNote();
	const QuickNotes::Refusal why = markers->replaceQuickNote(row, note);
	refuse(why, QuickNotes::cleanText(note.text));
	if (why == QuickNotes::Refusal::None)
		showNotes(row);
}

void QuickNotesDialog::removeNote()
{
	const int row = selectedRow();
	if (row < 0)
		return;
	markers->removeQuickNote(row);
	refusal->setVisible(false);
	// The same row now holds the note that followed the removed one, so pressing Remove again goes
	// on down the list. showNotes steps back when the last was removed.
	showNotes(row);
}

void QuickNotesDialog::moveNote(int by)
{
	const int row = selectedRow();
	const int to = row + by;
	// The row needs its own test: with nothing selected, -1 + 1 gives 0, which would look like a
	// valid target. Moving row 0 up gives -1 and does nothing.
	if (row < 0 || to < 0 || to >= markers->quickNotes().size())
		return;
	markers->moveQuickNote(row, to);
	// The selection follows the moved note, so that repeated presses carry it on.
	showNotes(to);
}

} // namespace tallyhook
