#include "dialogs/dialog-buttons.hpp"
#include "host/module-text.hpp"

#include <QDialog>
#include <QPushButton>

namespace tallyhook {

QDialogButtonBox *saveCancelButtons(QDialog *dialog)
{
	auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, dialog);
	buttons->button(QDialogButtonBox::Save)->setText(text("Tallyhook.Button.Save"));
	buttons->button(QDialogButtonBox::Cancel)->setText(text("Tallyhook.Button.Cancel"));
	QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
	QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
	return buttons;
}

} // namespace tallyhook
