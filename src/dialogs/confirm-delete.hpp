#pragma once

#include <QString>

class QWidget;

namespace tallyhook {

// "Delete Clip 3? This cannot be undone." with Yes and No; true for Yes.
bool confirmDeletion(QWidget *parent, const QString &markerName);

} // namespace tallyhook
