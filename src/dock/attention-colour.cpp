#include "dock/attention-colour.hpp"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace tallyhook {

namespace {

const QColor onDark(230, 160, 40);
const QColor onLight(150, 80, 0);

double channel(double value)
{
	return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
	return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double worstContrast(const QColor &text, const QColor &base, const QColor &alternateBase)
{
	return std::min(contrastRatio(text, base), contrastRatio(text, alternateBase));
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
	const double la = luminance(a);
	const double lb = luminance(b);
	return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor attentionColour(const QColor &base, const QColor &alternateBase)
{
	return worstContrast(onDark, base, alternateBase) >= worstContrast(onLight, base, alternateBase) ? onDark
													 : onLight;
}

QColor attentionColour(const QPalette &listPalette)
{
	return attentionColour(listPalette.color(QPalette::Active, QPalette::Base),
			       listPalette.color(QPalette::Active, QPalette::AlternateBase));
}

} // namespace tallyhook
