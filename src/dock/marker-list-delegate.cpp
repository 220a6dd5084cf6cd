#include "dock/marker-list-delegate.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>

namespace tallyhook {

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

void MarkerListDelegate::forgetLooks()
{
	looks.clear();
}

const MarkerListDelegate::Look &MarkerListDelegate::lookOf(const QStyleOptionViewItem &item, const QStyle *style,
							   const QPainter *painter) const
{
	const LookKey key{int(item.state), int(item.features), int(item.viewItemPosition), int(item.direction),
			  item.rect.size(), int(item.backgroundBrush.style()), item.backgroundBrush.color().rgba(),
			  // The view's palette: the item's own differs in its text
			  // colour for every cell that has a colour of its own.
			  (item.widget ? item.widget->palette() : item.palette).cacheKey()};
	const auto found = looks.constFind(key);
	if (found != looks.constEnd())
		return *found;
	// Cells of few kinds are drawn: a handful of states and column widths.
	// A panel resized many times must not keep every width it went through.
	if (looks.size() > 256)
		looks.clear();

	// The style draws the cell at the origin of an image of its own; a cell
	// that leaves the image clear needs no drawing behind its text. Plain
	// rows in most styles and every OBS theme are such cells, and asking
	// the style to draw them costs as much as drawing their text.
	QStyleOptionViewItem atOrigin = item;
	atOrigin.rect.moveTopLeft(QPoint(0, 0));
	const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
	QImage probe(atOrigin.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
	probe.setDevicePixelRatio(ratio);
	probe.fill(Qt::transparent);
	{
		QPainter probePainter(&probe);
		style->drawControl(QStyle::CE_ItemViewItem, &atOrigin, &probePainter, item.widget);
	}
	Look look;
	look.drawsPanel = false;
	for (int y = 0; y < probe.height() && !look.drawsPanel; ++y) {
		const auto *line = reinterpret_cast<const QRgb *>(probe.constScanLine(y));
		for (int x = 0; x < probe.width(); ++x) {
			if (qAlpha(line[x]) != 0) {
				look.drawsPanel = true;
				break;
			}
		}
	}

	// The text within the focus frame's margin, where the style puts it. Its
	// place does not depend on the text.
	const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
	look.textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &atOrigin, item.widget)
				.adjusted(margin, 0, -margin, 0);
	return *looks.insert(key, look);
}

bool MarkerListDelegate::initPlainCell(QStyleOptionViewItem *item, const QModelIndex &index,
				       std::optional<QBrush> *foreground) const
{
	if (index.data(Qt::FontRole).isValid() || index.data(Qt::CheckStateRole).isValid() ||
	    index.data(Qt::DecorationRole).isValid())
		return false;
	const QVariant alignment = index.data(Qt::TextAlignmentRole);
	if (alignment.isValid() && !alignment.isNull())
		item->displayAlignment = Qt::Alignment(alignment.toInt());
	const QVariant colour = index.data(Qt::ForegroundRole);
	if (colour.canConvert<QBrush>())
		*foreground = qvariant_cast<QBrush>(colour);
	item->index = index;
	const QVariant display = index.data(Qt::DisplayRole);
	if (display.isValid() && !display.isNull()) {
		item->features |= QStyleOptionViewItem::HasDisplay;
		item->text = displayText(display, item->locale);
	}
	item->backgroundBrush = qvariant_cast<QBrush>(index.data(Qt::BackgroundRole));
	item->styleObject = nullptr;
	return true;
}

void MarkerListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
	QStyleOptionViewItem striped = option;
	const QWidget *widget = option.widget;
	QStyle *style = widget ? widget->style() : QApplication::style();
	if (stripes && index.model()) {
		// The row's background as a view with alternating colours paints
		// it before the cell.
		const bool alternate = (index.model()->rowCount(index.parent()) - 1 - index.row()) & 1;
		striped.features.setFlag(QStyleOptionViewItem::Alternate, alternate);
		if (alternate && !(striped.state & QStyle::State_Selected))
			style->drawPrimitive(QStyle::PE_PanelItemViewRow, &striped, painter, widget);
	}
	QStyleOptionViewItem item = striped;
	std::optional<QBrush> foreground;
	// Text of more than one line, the one selected row, whose text some
	// styles tint with the selection, and cells with a font, an icon or a
	// check box of their own are left to the style.
	if ((item.state & QStyle::State_Selected) || !initPlainCell(&item, index, &foreground) ||
	    item.text.contains(QChar::LineSeparator)) {
		QStyledItemDelegate::paint(painter, striped, index);
		return;
	}

	const QString text = item.text;
	item.text.clear();
	// Background, selection and focus as the style draws them, if it draws
	// any for a cell of this kind.
	const Look &look = lookOf(item, style, painter);
	if (look.drawsPanel) {
		if (foreground)
			item.palette.setBrush(QPalette::Text, *foreground);
		style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
	}
	if (text.isEmpty())
		return;

	// The text cut short at the cell's edge, in the text colour of the
	// item's state (its foreground brush, if it has one).
	const QRect area = look.textArea.translated(item.rect.topLeft());
	if (area.width() <= 0)
		return;
	const QStaticText *laid = laidOut(text, item.font, area.width(), item.textElideMode);

	QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
	if (group == QPalette::Normal && !(item.state & QStyle::State_Active))
		group = QPalette::Inactive;
	// Placed in whole pixels as the style places its text layout
	// (QStyle::alignedRect), also where a row's height leaves an odd
	// pixel.
	const QRect placed = QStyle::alignedRect(item.direction, item.displayAlignment, laid->size().toSize(), area);
	const qreal x = placed.left();
	const qreal y = placed.top();

	painter->save();
	painter->setClipRect(area);
	painter->setPen(foreground ? foreground->color() : item.palette.color(group, QPalette::Text));
	painter->setFont(item.font);
	painter->drawStaticText(QPointF(x, y), *laid);
	painter->restore();
}

} // namespace tallyhook
