#include "dock/wrapped-line.hpp"

#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace tallyhook {

WrappedLine::WrappedLine(QWidget *parent) : QWidget(parent), line(new QLabel(this))
{
	line->setWordWrap(true);
	QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
	policy.setHeightForWidth(true);
	setSizePolicy(policy);
}

void WrappedLine::keepOneLine()
{
	keepsOneLine = true;
	updateGeometry();
}

int WrappedLine::oneLineHeight() const
{
	if (!keepsOneLine)
		return 0;
	const QMargins margins = line->contentsMargins();
	return line->fontMetrics().height() + margins.top() + margins.bottom() + 2 * line->margin();
}

QSize WrappedLine::sizeHint() const
{
	const QSize hint = line->sizeHint();
	return {hint.width(), std::max(hint.height(), oneLineHeight())};
}

QSize WrappedLine::minimumSizeHint() const
{
	const QSize hint = line->minimumSizeHint();
	return {hint.width(), std::max(hint.height(), oneLineHeight())};
}

int WrappedLine::heightForWidth(int width) const
{
	return std::max(line->heightForWidth(width), oneLineHeight());
}

bool WrappedLine::event(QEvent *event)
{
	// What the label's new text, font or margins ask of its parent.
	if (event->type() == QEvent::LayoutRequest) {
		followLabel();
		return true;
	}
	return QWidget::event(event);
}

void WrappedLine::resizeEvent(QResizeEvent *event)
{
	QWidget::resizeEvent(event);
	// The panel's layout may have kept a height it learnt for this width
	// from an earlier text.
	followLabel();
}

void WrappedLine::followLabel()
{
	if (heightForWidth(width()) != height())
		updateGeometry();
	line->setGeometry(rect());
}

} // namespace tallyhook
