/*
 * Drops a slider change when the slider's rectangle and both end states equal those recorded after
 * the last paint. Before the first paint, while hidden, or when the orientation changes, the base
 * class gets it.
 */
#include "dock/steady-scroll-bar.hpp"

#include <QStyle>
#include <QStyleOptionSlider>

namespace tallyhook {

SteadyScrollBar::Look SteadyScrollBar::lookNow() const
{
	QStyleOptionSlider option;
	initStyleOption(&option);
	Look look;
	look.slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
	// Compared as well as the rectangle, since a style may draw the bar differently at its ends.
	look.atMinimum = value() == minimum();
	look.atMaximum = value() == maximum();
	return look;
}

void SteadyScrollBar::sliderChange(SliderChange change)
{
	// A new range (or value) that leaves the slider where it was painted.
	if (change != SliderOrientationChange && hasPainted && isVisible() && lookNow() == painted)
		return;
	QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent *event)
{
	QScrollBar::paintEvent(event);
	painted = lookNow();
	hasPainted = true;
}

} // namespace tallyhook
