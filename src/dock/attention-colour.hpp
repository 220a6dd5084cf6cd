#pragma once

#include <QColor>

class QPalette;

namespace tallyhook {

// The colour of list text that asks for attention. The product's orange reads
// well on dark lists but not on light ones, so a darker shade of it is used
// there: whichever of the two stands out more against both row colours.
QColor attentionColour(const QPalette &listPalette);
QColor attentionColour(const QColor &base, const QColor &alternateBase);

// WCAG contrast ratio of two opaque colours, from 1 (same) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

} // namespace tallyhook
