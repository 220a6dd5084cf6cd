#include "dialogs/confirm-delete.hpp"
#include "host/module-text.hpp"

#include <QMessageBox>
#include <QPushButton>

namespace tallyhook {

bool confirmDeletion(QWidget *parent, const QString &markerName)
{
	QMessageBox box(QMessageBox::Question, text("Tallyhook.Delete.Title"),
			text("Tallyhook.Delete.Text").arg(markerName), QMessageBox::Yes | QMessageBox::No, parent);
	box.button(QMessageBox::Yes)->setText(text("Tallyhook.Button.Yes"));
	box.button(QMessageBox::No)->setText(text("Tallyhook.Button.No"));
	return box.exec() == QMessageBox::Yes;
}

} // namespace tallyhook
