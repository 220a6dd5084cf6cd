#pragma once

// Finds the widgets of the dialogs by their place in the layout, the way a user sees them.

#include "dialogs/point-editor.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QString>

#include <type_traits>

namespace tallyhook {

struct EditorParts {
	QComboBox *quality = nullptr;
	QLineEdit *time = nullptr;
	QList<QPushButton *> steps;
	QLineEdit *note = nullptr;
	QLabel *info = nullptr;
	QLabel *open = nullptr;
	QFormLayout *form = nullptr;
};

// Rows: quality, time with four steps, note; below them the info line and the
// still-open hint.
inline bool findEditorParts(PointEditor *editor, EditorParts &parts)
{
	if (!editor)
		return false;
	QLayout *column = editor->layout();
	if (!column || column->count() != 3)
		return false;
	parts.form = qobject_cast<QFormLayout *>(column->itemAt(0)->layout());
	if (!parts.form || parts.form->rowCount() != 3)
		return false;

	auto widgetAt = [&parts](int row, QFormLayout::ItemRole role) -> QWidget * {
		QLayoutItem *item = parts.form->itemAt(row, role);
		return item ? item->widget() : nullptr;
	};
	parts.quality = qobject_cast<QComboBox *>(widgetAt(0, QFormLayout::FieldRole));
	parts.note = qobject_cast<QLineEdit *>(widgetAt(2, QFormLayout::FieldRole));
	parts.info = qobject_cast<QLabel *>(column->itemAt(1)->widget());
	parts.open = qobject_cast<QLabel *>(column->itemAt(2)->widget());

	QLayoutItem *timeItem = parts.form->itemAt(1, QFormLayout::FieldRole);
	QLayout *timeRow = timeItem ? timeItem->layout() : nullptr;
	if (!timeRow || timeRow->count() < 5)
		return false;
	parts.time = qobject_cast<QLineEdit *>(timeRow->itemAt(0)->widget());
	parts.steps.clear();
	for (int i = 1; i <= 4; ++i) {
		auto *button = qobject_cast<QPushButton *>(timeRow->itemAt(i)->widget());
		if (!button)
			return false;
		parts.steps.append(button);
	}
	return parts.quality && parts.note && parts.info && parts.open && parts.time;
}

inline QString formLabel(const EditorParts &parts, int row)
{
	QLayoutItem *item = parts.form->itemAt(row, QFormLayout::LabelRole);
	auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
	return label ? label->text() : QString();
}

// Selects the combo item whose data is value, as a user picking it would.
inline bool chooseData(QComboBox *combo, int value)
{
	const int index = combo->findData(value);
	if (index < 0)
		return false;
	combo->setCurrentIndex(index);
	return true;
}

// The same for an enum's value, which the combo holds as its number.
template<class Enum, class = std::enable_if_t<std::is_enum<Enum>::value>>
inline bool chooseData(QComboBox *combo, Enum value)
{
	return chooseData(combo, int(value));
}

inline QAbstractButton *buttonWithText(QWidget *parent, const QString &text)
{
	const QList<QAbstractButton *> buttons = parent->findChildren<QAbstractButton *>();
	for (QAbstractButton *button : buttons) {
		QString shown = button->text();
		shown.remove(QLatin1Char('&'));
		if (shown == text)
			return button;
	}
	return nullptr;
}

} // namespace tallyhook
