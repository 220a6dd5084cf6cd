#include "dialogs/edit-dialog.hpp"

#include "dialogs/confirm-delete.hpp"
#include "dialogs/dialog-buttons.hpp"
#include "dialogs/fit-to-contents.hpp"
#include "dialogs/point-editor.hpp"
#include "host/module-text.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallyhook {

EditDialog::EditDialog(QWidget *parent, const Marker &marker, const QString &label)
	: QDialog(parent), initial(marker), edited(marker)
{
	setWindowTitle(text("Tallyhook.Edit.Title").arg(label));
	setMinimumWidth(420);
	auto *layout = new QVBoxLayout(this);

	auto *typeRow = new QHBoxLayout();
	typeRow->addWidget(new QLabel(text("Tallyhook.Edit.Type"), this));
	typeCombo = new QComboBox(this);
	typeCombo->addItem(text("Tallyhook.Edit.TypeClip"), int(MarkerType::Clip));
	typeCombo->addItem(text("Tallyhook.Edit.TypeMark"), int(MarkerType::Mark));
	const int typeIndex = typeCombo->findData(int(marker.type));
	if (typeIndex >= 0)
		typeCombo->setCurrentIndex(typeIndex);
	typeRow->addWidget(typeCombo, 1);
	layout->addLayout(typeRow);

	startEditor = new PointEditor(text("Tallyhook.Edit.Start"), this);
	endEditor = new PointEditor(text("Tallyhook.Edit.End"), this);
	layout->addWidget(startEditor);
	layout->addWidget(endEditor);

	startEditor->setPoint(marker.start);
	// A mark has no end; should it become a clip, the end starts out unknown.
	endEditor->setPoint(marker.type == MarkerType::Mark ? TimePoint() : marker.end);
	if (marker.open)
		endEditor->setStillOpen(text("Tallyhook.Edit.StillOpen"));

	QDialogButtonBox *buttons = saveCancelButtons(this);
	QPushButton *deleteButton =
		buttons->addButton(text("Tallyhook.Edit.Delete"), QDialogButtonBox::DestructiveRole);
	// Enter saves, also while Delete has the focus; Space still presses it.
	deleteButton->setAutoDefault(false);
	connect(deleteButton, &QPushButton::clicked, this, [this, label]() { confirmDelete(label); });
	layout->addWidget(buttons);

	connect(typeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this]() { updateType(); });
	updateType();
}

EditDialog::~EditDialog() = default;

Marker EditDialog::result() const
{
	return edited;
}

bool EditDialog::deleteRequested() const
{
	return deleteChosen;
}

void EditDialog::showPictures(PictureLoader &loader, const QString &recording)
{
	startEditor->showPictures(loader, recording);
	endEditor->showPictures(loader, recording);
}

void EditDialog::accept()
{
	Marker r = initial;
	r.type = static_cast<MarkerType>(typeCombo->currentData().toInt());

	QString message;
	if (!startEditor->readPoint(r.start, message)) {
		warn(message);
		return;
	}

	if (r.type == MarkerType::Mark) {
		// A clip without a known start that becomes a mark keeps the one time it has: its end.
		if (r.start.quality == TimeQuality::Unknown && initial.type == MarkerType::Clip &&
		    initial.end.quality != TimeQuality::Unknown) {
			TimePoint taken;
			QString ignored;
			if (endEditor->readPoint(taken, ignored) && taken.quality != TimeQuality::Unknown) {
				QString joined = taken.note;
				if (!r.start.note.isEmpty())
					joined = taken.note.isEmpty()
							 ? r.start.note
							 : r.start.note + QStringLiteral(" / ") + taken.note;
				r.start.quality = taken.quality;
				r.start.ms = taken.ms;
				r.start.reason = taken.reason;
				r.start.note = joined;
			}
		}
		r.end = TimePoint();
		r.open = false;
	} else {
		if (initial.type == MarkerType::Mark)
			r.end = TimePoint();
		if (!endEditor->readPoint(r.end, message)) {
			warn(message);
			return;
		}
		if (!r.open && r.start.quality != TimeQuality::Unknown && r.end.quality != TimeQuality::Unknown &&
		    r.end.ms < r.start.ms) {
			warn(text("Tallyhook.Edit.EndBeforeStart"));
			return;
		}
		r.open = initial.open;
	}

	edited = r;
	QDialog::accept();
}

void EditDialog::updateType()
{
	const bool mark = MarkerType(typeCombo->currentData().toInt()) == MarkerType::Mark;
	startEditor->setTitle(text(mark ? "Tallyhook.Edit.Moment" : "Tallyhook.Edit.Start"));
	endEditor->setVisible(!mark);
	fitToContents(this);
}

void EditDialog::confirmDelete(const QString &label)
{
	if (!confirmDeletion(this, label))
		return;
	deleteChosen = true;
	// Deleting needs no valid times, so the checks of accept() are skipped.
	QDialog::accept();
}

void EditDialog::warn(const QString &problem)
{
	QMessageBox box(QMessageBox::Warning, text("Tallyhook.Edit.CheckTime"), problem, QMessageBox::Ok, this);
	box.button(QMessageBox::Ok)->setText(text("Tallyhook.Button.Ok"));
	box.exec();
}

} // namespace tallyhook
