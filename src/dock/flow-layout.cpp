#include "dock/flow-layout.hpp"

#include <QWidget>

namespace tallyhook {

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), gap(spacing)
{
	setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
	while (QLayoutItem *item = takeAt(0))
		delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
	items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
	return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

// As wide as all in one line would like; no narrower than its widest item.
QSize FlowLayout::sizeHint() const
{
	int width = 0;
	int height = 0;
	for (const QLayoutItem *item : items) {
		if (item->isEmpty())
			continue;
		const QSize hint = item->sizeHint();
		width += (width ? gap : 0) + hint.width();
		height = qMax(height, hint.height());
	}
	const QMargins margins = contentsMargins();
	return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
	QSize size;
	for (const QLayoutItem *item : items) {
		if (!item->isEmpty())
			size = size.expandedTo(item->minimumSize());
	}
	const QMargins margins = contentsMargins();
	return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
	QLayout::setGeometry(rect);
	const int used = arrange(rect, true);
	// Where room is short a box layout gives an item its minimum, which
	// knows no width: one line. The widget asks for the height its lines
	// take at this width, so that none is hidden under what follows.
	QWidget *owner = parentWidget();
	if (owner && owner->layout() == this && owner->minimumHeight() != used)
		owner->setMinimumHeight(used);
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
	const QRect area = rect.marginsRemoved(contentsMargins());
	int x = area.x();
	int y = area.y();
	int lineHeight = 0;
	for (QLayoutItem *item : items) {
		if (item->isEmpty())
			continue;
		// An item wider than the line gets the line, and no more.
		const QSize hint = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
		if (x > area.x() && x + hint.width() > area.right() + 1) {
			x = area.x();
			y += lineHeight + gap;
			lineHeight = 0;
		}
		if (place)
			item->setGeometry(QRect(QPoint(x, y), hint));
		x += hint.width() + gap;
		lineHeight = qMax(lineHeight, hint.height());
	}
	const QMargins margins = contentsMargins();
	return y + lineHeight - rect.y() + margins.bottom();
}

} // namespace tallyhook
