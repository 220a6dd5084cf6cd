#include "dialogs/note-dialog.hpp"

#include "dialogs/dialog-buttons.hpp"
#include "dialogs/fit-to-contents.hpp"
#include "host/module-text.hpp"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace tallyhook {

NoteDialog::NoteDialog(QWidget *parent, const QString &title, const QString &question, const QString &choicePrompt,
		       const QList<NoteChoice> &choiceList, int defaultChoice, bool confirmEmpty)
	: QDialog(parent), choices(choiceList), confirmEmptyNote(confirmEmpty)
{
	setWindowTitle(title);
	setMinimumWidth(380);

	auto *layout = new QVBoxLayout(this);

	auto *questionLabel = new QLabel(question, this);
	QFont boldFont = questionLabel->font();
	boldFont.setBold(true);
	questionLabel->setFont(boldFont);
	questionLabel->setWordWrap(true);
	layout->addWidget(questionLabel);

	layout->addWidget(new QLabel(text("Tallyhook.Note.Label"), this));

	noteEdit = new QLineEdit(this);
	noteEdit->setPlaceholderText(text("Tallyhook.Note.Placeholder"));
	layout->addWidget(noteEdit);

	if (!choices.isEmpty()) {
		layout->addSpacing(4);
		auto *line = new QFrame(this);
		line->setFrameShape(QFrame::HLine);
		line->setFrameShadow(QFrame::Sunken);
		layout->addWidget(line);
		layout->addSpacing(4);

		auto *promptLabel = new QLabel(choicePrompt, this);
		promptLabel->setWordWrap(true);
		layout->addWidget(promptLabel);

		choiceGroup = new QButtonGroup(this);
		for (int i = 0; i < choices.size(); ++i) {
			auto *radio = new QRadioButton(choices.at(i).label, this);
			choiceGroup->addButton(radio, i);
			layout->addWidget(radio);

			// Only one row of spin boxes exists, so a second custom answer gets none.
			if (!choices.at(i).custom || customRow)
				continue;

			customRow = new QWidget(this);
			auto *rowLayout = new QHBoxLayout(customRow);
			rowLayout->setContentsMargins(24, 0, 0, 0);

			minutesSpin = new QSpinBox(customRow);
			minutesSpin->setRange(0, 999);
			minutesSpin->setSuffix(text("Tallyhook.Note.Minutes"));
			minutesSpin->setValue(0);
			rowLayout->addWidget(minutesSpin);

			secondsSpin = new QSpinBox(customRow);
			secondsSpin->setRange(0, 59);
			secondsSpin->setSuffix(text("Tallyhook.Note.Seconds"));
			secondsSpin->setValue(30);
			rowLayout->addWidget(secondsSpin);

			rowLayout->addWidget(new QLabel(text("Tallyhook.Note.Ago"), customRow));
			rowLayout->addStretch();
			layout->addWidget(customRow);
		}

		const int checkedId = std::min(std::max(defaultChoice, 0), int(choices.size()) - 1);
		choiceGroup->button(checkedId)->setChecked(true);

		// Connected after the initial check so that it does not steal the focus from the note.
		connect(choiceGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
			updateCustomRow();
			if (checked && id >= 0 && id < choices.size() && choices.at(id).custom && minutesSpin) {
				minutesSpin->setFocus();
				minutesSpin->selectAll();
			}
		});
		updateCustomRow();
	}

	layout->addWidget(saveCancelButtons(this));

	noteEdit->setFocus();
}

NoteDialog::~NoteDialog() = default;

QString NoteDialog::note() const
{
	return noteEdit->text().trimmed();
}

qint64 NoteDialog::chosenOffsetMs() const
{
	if (!choiceGroup)
		return 0;
	const int id = choiceGroup->checkedId();
	if (id < 0 || id >= choices.size())
		return 0;
	if (choices.at(id).custom && minutesSpin && secondsSpin)
		return (qint64(minutesSpin->value()) * 60 + secondsSpin->value()) * 1000;
	return choices.at(id).offsetMs;
}

void NoteDialog::accept()
{
	if (confirmEmptyNote && note().isEmpty()) {
		QMessageBox box(this);
		box.setWindowTitle(text("Tallyhook.NoNote.Title"));
		box.setIcon(QMessageBox::Question);
		box.setText(text("Tallyhook.NoNote.Text"));
		box.setInformativeText(text("Tallyhook.NoNote.Later").arg(text("Tallyhook.Dock")));
		QPushButton *saveButton = box.addButton(text("Tallyhook.NoNote.Save"), QMessageBox::AcceptRole);
		QPushButton *backButton = box.addButton(text("Tallyhook.NoNote.Back"), QMessageBox::RejectRole);
		box.setDefaultButton(backButton);
		box.exec();
		// Escape and closing the box count as "Go back".
		if (box.clickedButton() != saveButton) {
			noteEdit->setFocus();
			return;
		}
	}
	QDialog::accept();
}

void NoteDialog::updateCustomRow()
{
	if (!customRow)
		return;
	const int id = choiceGroup->checkedId();
	customRow->setVisible(id >= 0 && id < choices.size() && choices.at(id).custom);
	fitToContents(this);
}

} // namespace tallyhook
