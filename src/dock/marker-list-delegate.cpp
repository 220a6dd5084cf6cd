#include "marker-list-delegate.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

const QStaticText *MarkerListDelegate::laidOut(const QString &text, const QFont &font, int width,
					       Qt::TextElideMode elide) const
{
	if (!(font == textsFont)) {
		texts.clear();
		textsFont = font;
	}
	const Cell key{text, width, elide != Qt::ElideNone};
	if (const QStaticText *found = texts.object(key))
		return found;
	const QString shown = elide == Qt::ElideNone ? text : QFontMetrics(font).elidedText(text, elide, width);
	auto *laid = new QStaticText(shown);
	laid->setTextFormat(Qt::PlainText);
	laid->setPerformanceHint(QStaticText::AggressiveCaching);
	laid->prepare(QTransform(), font);
	texts.insert(key, laid);
	return laid;
}

void MarkerListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
	QStyleOptionViewItem item = option;
	initStyleOption(&item, index);
	// Text of more than one line, and the one selected row, whose text
	// some styles tint with the selection, are left to the style.
	if ((item.state & QStyle::State_Selected) || item.text.contains(QChar::LineSeparator)) {
		QStyledItemDelegate::paint(painter, option, index);
		return;
	}

	const QWidget *widget = item.widget;
	QStyle *style = widget ? widget->style() : QApplication::style();
	const QString text = item.text;
	item.text.clear();
	// Background, selection and focus as the style draws them.
	style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
	if (text.isEmpty())
		return;

	// The text where and how the style puts it: within the focus frame's
	// margin, cut short at the cell's edge, in the text colour of the
	// item's state (its foreground brush, if it has one). The text's place
	// does not depend on the text, and without it the style need not lay
	// it out to find the place.
	const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
	const QRect area =
		style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, 0, -margin, 0);
	if (area.width() <= 0)
		return;
	const QStaticText *laid = laidOut(text, item.font, area.width(), item.textElideMode);

	QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
	if (group == QPalette::Normal && !(item.state & QStyle::State_Active))
		group = QPalette::Inactive;
	const QSizeF size = laid->size();
	const Qt::Alignment align = QStyle::visualAlignment(item.direction, item.displayAlignment);
	qreal x = area.left();
	if (align & Qt::AlignRight)
		x = area.right() + 1 - size.width();
	else if (align & Qt::AlignHCenter)
		x = area.left() + (area.width() - size.width()) / 2;
	qreal y = area.top() + (area.height() - size.height()) / 2;
	if (align & Qt::AlignTop)
		y = area.top();
	else if (align & Qt::AlignBottom)
		y = area.bottom() + 1 - size.height();

	painter->save();
	painter->setClipRect(area);
	painter->setPen(item.palette.color(group, item.state & QStyle::State_Selected ? QPalette::HighlightedText
										      : QPalette::Text));
	painter->setFont(item.font);
	painter->drawStaticText(QPointF(x, y), *laid);
	painter->restore();
}
