#include "dock/wrapped-line.hpp"

#include <QEvent>
#include <QLabel>

namespace tallyhook {

WrappedLine::WrappedLine(QWidget *parent) : QWidget(parent), line(new QLabel(this))
{
	line->setWordWrap(true);
	QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
	policy.setHeightForWidth(true);
	setSizePolicy(policy);
}

QSize WrappedLine::sizeHint() const
{
	return line->sizeHint();
}

QSize WrappedLine::minimumSizeHint() const
{
	return line->minimumSizeHint();
}

int WrappedLine::heightForWidth(int width) const
{
	return line->heightForWidth(width);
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
	if (line->heightForWidth(width()) != height())
		updateGeometry();
	line->setGeometry(rect());
}

} // namespace tallyhook
