#pragma once

class QWidget;

namespace tallyhook {

// Resizes a dialog to its contents, as QWidget::adjustSize does, but tall
// enough for its wrapped lines at the width it really gets: adjustSize
// measures them at the width the dialog would like, which its minimum width
// can overrule, and before it is shown, when a theme's larger font is not yet
// applied. So the dialog is fitted again whenever it is shown or its layout
// changes, growing only, so that a wrapped line is never cut off.
void fitToContents(QWidget *dialog);

} // namespace tallyhook
