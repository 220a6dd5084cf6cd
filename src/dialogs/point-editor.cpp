#include "dialogs/point-editor.hpp"

#include "dialogs/picture-view.hpp"
#include "dialogs/reason-words.hpp"
#include "host/module-text.hpp"
#include "model/time-text.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace tallyhook {

namespace {

// Wide enough for a three-digit hour in the theme's font: the field's own
// frame and margins (its size hint is 17 x's wide plus them) and the text.
int timeTextWidth(QLineEdit *field)
{
	field->ensurePolished();
	const QFontMetrics metrics(field->font());
	const int frame = field->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
	return frame + metrics.horizontalAdvance(QStringLiteral("000:00:00"));
}

QString stepName(int step)
{
	const int seconds = std::abs(step);
	const char *key = step < 0 ? (seconds == 1 ? "Tallyhook.Point.MinusSecond" : "Tallyhook.Point.MinusSeconds")
				   : (seconds == 1 ? "Tallyhook.Point.PlusSecond" : "Tallyhook.Point.PlusSeconds");
	return text(key).arg(seconds);
}

} // namespace

PointEditor::PointEditor(const QString &title, QWidget *parent) : QGroupBox(title, parent)
{
	// The wrapped lines sit below the form, not in rows of it: a form layout
	// reserves too little height for a wrapped line spanning its row.
	auto *layout = new QVBoxLayout(this);
	auto *form = new QFormLayout();
	layout->addLayout(form);

	qualityCombo = new QComboBox(this);
	qualityCombo->addItem(text("Tallyhook.Point.Exact"), int(TimeQuality::Exact));
	qualityCombo->addItem(text("Tallyhook.Point.Estimated"), int(TimeQuality::Estimated));
	qualityCombo->addItem(text("Tallyhook.Point.Unknown"), int(TimeQuality::Unknown));
	form->addRow(text("Tallyhook.Point.Quality"), qualityCombo);

	auto *timeRow = new QHBoxLayout();
	timeEdit = new QLineEdit(this);
	timeEdit->setPlaceholderText(text("Tallyhook.Point.TimeFormat"));
	timeEdit->setMinimumWidth(timeTextWidth(timeEdit));
	timeEdit->setMaximumWidth(std::max(90, timeEdit->minimumWidth()));
	timeRow->addWidget(timeEdit);
	for (const int step : {-10, -1, 1, 10}) {
		// As wide as the style makes a button for this text (themes pad
		// buttons generously), and Enter stays with the dialog's Save.
		auto *button = new QPushButton(
			text("Tallyhook.Point.Step")
				.arg(step >= 1 ? QStringLiteral("+%1").arg(step) : QString::number(step)),
			this);
		button->setAutoDefault(false);
		button->setAccessibleName(stepName(step));
		connect(button, &QPushButton::clicked, this, [this, step]() { adjustTime(step); });
		timeRow->addWidget(button);
		stepButtons.append(button);
	}
	timeRow->addStretch();
	form->addRow(text("Tallyhook.Point.Time"), timeRow);

	noteEdit = new QLineEdit(this);
	form->addRow(text("Tallyhook.Point.Note"), noteEdit);

	infoLabel = new QLabel(this);
	infoLabel->setWordWrap(true);
	layout->addWidget(infoLabel);

	openLabel = new QLabel(this);
	openLabel->setWordWrap(true);
	openLabel->setVisible(false);
	layout->addWidget(openLabel);

	connect(qualityCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this]() {
		updateEnabled();
		updatePicture();
	});
	connect(timeEdit, &QLineEdit::textChanged, this, [this]() { updatePicture(); });
}

void PointEditor::showPictures(PictureLoader &loader, const QString &recording)
{
	if (picture)
		return;
	picture = new PictureView(loader, recording, this);
	// Beneath the form, before the reason and the hint.
	static_cast<QVBoxLayout *>(layout())->insertWidget(1, picture);
	updatePicture();
}

void PointEditor::updatePicture()
{
	if (!picture)
		return;
	picture->setVisible(!stillOpen);
	if (stillOpen)
		return;
	qint64 ms = 0;
	const bool known = currentQuality() != TimeQuality::Unknown && parseTime(timeEdit->text(), &ms);
	// The field shows whole seconds: the loaded time keeps its milliseconds.
	if (known && ms == loaded.ms / 1000 * 1000)
		ms = loaded.ms;
	picture->showTime(known, ms);
}

PointEditor::~PointEditor() = default;

void PointEditor::setPoint(const TimePoint &point)
{
	loaded = point;

	const int index = qualityCombo->findData(int(point.quality));
	if (index >= 0)
		qualityCombo->setCurrentIndex(index);

	// Also for an Unknown point, so that switching it to a known quality starts from there.
	timeEdit->setText(formatTime(point.ms));
	noteEdit->setText(point.note);

	if (point.reason.isEmpty()) {
		infoLabel->clear();
		infoLabel->setVisible(false);
	} else {
		infoLabel->setText(text("Tallyhook.Point.Info").arg(reasonWords(point.reason)));
		infoLabel->setVisible(true);
	}

	updateEnabled();
}

void PointEditor::setStillOpen(const QString &hint)
{
	stillOpen = true;
	// The end of a running clip has no quality and no time yet: show none.
	qualityCombo->setCurrentIndex(-1);
	timeEdit->setText(text("Tallyhook.List.Open"));
	openLabel->setText(hint);
	openLabel->setVisible(true);
	updateEnabled();
	updatePicture();
}

bool PointEditor::readPoint(TimePoint &out, QString &error) const
{
	// The end of a running clip is set by END, not here: only its note is editable.
	if (stillOpen) {
		out.note = noteEdit->text().trimmed();
		return true;
	}

	const TimeQuality quality = currentQuality();
	qint64 ms = loaded.ms;
	if (quality != TimeQuality::Unknown && !parseTime(timeEdit->text(), &ms)) {
		// One multi-argument substitution, so a "%1" typed into the field stays as typed.
		error = text("Tallyhook.Point.BadTime").arg(title(), timeEdit->text());
		return false;
	}

	// The field shows whole seconds: an untouched time keeps the milliseconds
	// it was loaded with, so editing only a note does not move the marker.
	if (ms == loaded.ms / 1000 * 1000)
		ms = loaded.ms;

	out.quality = quality;
	out.ms = ms;
	out.note = noteEdit->text().trimmed();
	// The reason explains why a time is not exact; once the user calls it exact it no longer applies.
	out.reason = quality == TimeQuality::Exact ? QString() : loaded.reason;
	return true;
}

TimeQuality PointEditor::currentQuality() const
{
	return static_cast<TimeQuality>(qualityCombo->currentData().toInt());
}

void PointEditor::updateEnabled()
{
	qualityCombo->setEnabled(!stillOpen);
	const bool timeEditable = !stillOpen && currentQuality() != TimeQuality::Unknown;
	timeEdit->setEnabled(timeEditable);
	for (QPushButton *button : stepButtons)
		button->setEnabled(timeEditable);
}

void PointEditor::adjustTime(int stepSeconds)
{
	// A field that does not parse starts again from the loaded time.
	qint64 base = 0;
	if (!parseTime(timeEdit->text(), &base))
		base = loaded.ms;

	qint64 value = base + qint64(stepSeconds) * 1000;
	if (value <= 0)
		value = 0;
	timeEdit->setText(formatTime(value));
}

} // namespace tallyhook
