#pragma once

#include <QDialogButtonBox>

class QDialog;

namespace tallyhook {

// Save and Cancel in the user's language, wired to the dialog's accept and reject.
QDialogButtonBox *saveCancelButtons(QDialog *dialog);

} // namespace tallyhook
