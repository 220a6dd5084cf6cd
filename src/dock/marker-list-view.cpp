#include "dock/marker-list-view.hpp"

#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace tallyhook {

MarkerListView::MarkerListView(QWidget *parent) : QTreeView(parent)
{
	connect(header(), &QHeaderView::sectionResized, this, [this] { headerResized = true; });
}

void MarkerListView::setStripes(bool on)
{
	if (stripes == on)
		return;
	stripes = on;
	viewport()->update();
}

void MarkerListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
	QTreeView::rowsInserted(parent, start, end);
	if (start == 0 && !parent.isValid())
		rowsOnTop += end - start + 1;
	else
		repaintAll = true;
	settleSoon();
}

void MarkerListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
	QTreeView::rowsAboutToBeRemoved(parent, start, end);
	repaintAll = true;
	settleSoon();
}

void MarkerListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
	QTreeView::dataChanged(topLeft, bottomRight, roles);
	repaintAll = true;
	settleSoon();
}

void MarkerListView::reset()
{
	QTreeView::reset();
	repaintAll = true;
	settleSoon();
}

// After every change that the same pass of the event loop makes, and before
// the window's paint request, which Qt posts at a lower priority.
void MarkerListView::settleSoon()
{
	if (settling)
		return;
	settling = true;
	QMetaObject::invokeMethod(
		this, [this] { settle(); }, Qt::QueuedConnection);
}

void MarkerListView::settle()
{
	settling = false;
	const int added = rowsOnTop;
	// Rows put in on top, and nothing else: every row on screen moves down
	// by their height, keeping its stripe, which counts from the bottom. The
	// pixels move and only the rows that came into view are painted. An
	// opaque viewport is needed, else Qt paints it all again anyway.
	QWidget *port = viewport();
	const bool opaque = paintsBackground ||
			    (port->autoFillBackground() && port->palette().brush(port->backgroundRole()).isOpaque());
	const bool shift = added > 0 && !repaintAll && opaque && model() && model()->rowCount() > added;
	rowsOnTop = 0;
	repaintAll = false;
	QWidget *headerPort = header()->viewport();
	const int scrolled = verticalScrollBar()->value();
	// The tree lays its header out anew with the rows and paints it again,
	// although only a section that changed its size looks any different.
	headerResized = false;
	headerPort->setAttribute(Qt::WA_UpdatesDisabled, true);
	if (shift)
		port->setAttribute(Qt::WA_UpdatesDisabled, true);
	executeDelayedItemsLayout();
	// The header sizes its stretched section when asked for a size.
	header()->sectionSize(0);
	headerPort->setAttribute(Qt::WA_UpdatesDisabled, false);
	if (headerResized)
		headerPort->update();
	if (!shift)
		return;
	port->setAttribute(Qt::WA_UpdatesDisabled, false);
	const int rowHeight = this->rowHeight(model()->index(0, 0));
	if (verticalScrollBar()->value() != scrolled || rowHeight <= 0) {
		port->update();
		return;
	}
	const int height = std::min(rowHeight * added, port->height());
	port->scroll(0, height);
	port->update(0, 0, port->width(), height);
}

bool MarkerListView::viewportEvent(QEvent *event)
{
	switch (event->type()) {
	case QEvent::Polish:
	case QEvent::StyleChange:
	case QEvent::PaletteChange:
		followBackground();
		break;
	default:
		break;
	}
	return QTreeView::viewportEvent(event);
}

void MarkerListView::changeEvent(QEvent *event)
{
	QTreeView::changeEvent(event);
	if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
		followBackground();
}

// The style sheets of OBS's themes give the list's background to the tree,
// which paints it behind its viewport; the viewport paints nothing of its
// own below its rows. Qt then paints the panel and the tree under every
// change of the viewport. When the tree's background covers every pixel
// (tried on a small image, where rounded corners or a colour with alpha
// show), the viewport paints it itself and is marked opaque.
void MarkerListView::followBackground()
{
	QWidget *port = viewport();
	paintsBackground = false;
	if (testAttribute(Qt::WA_StyledBackground) && !port->autoFillBackground()) {
		QImage probe(32, 32, QImage::Format_ARGB32_Premultiplied);
		probe.fill(Qt::transparent);
		{
			QPainter painter(&probe);
			QStyleOption option;
			option.initFrom(this);
			option.rect = probe.rect();
			style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
		}
		paintsBackground = true;
		for (int y = 0; y < probe.height() && paintsBackground; ++y) {
			const auto *line = reinterpret_cast<const QRgb *>(probe.constScanLine(y));
			for (int x = 0; x < probe.width() && paintsBackground; ++x)
				paintsBackground = qAlpha(line[x]) == 255;
		}
	}
	port->setAttribute(Qt::WA_OpaquePaintEvent, paintsBackground);
}

void MarkerListView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
	if (!stripes)
		return QTreeView::drawRow(painter, option, index);
	QStyleOptionViewItem striped = option;
	striped.features.setFlag(QStyleOptionViewItem::Alternate, (model()->rowCount() - 1 - index.row()) & 1);
	QTreeView::drawRow(painter, striped, index);
}

void MarkerListView::paintEvent(QPaintEvent *event)
{
	if (paintsBackground) {
		// The tree's background where the tree would have painted it.
		QPainter painter(viewport());
		painter.setClipRegion(event->region());
		QStyleOption option;
		option.initFrom(this);
		option.rect = rect().translated(-viewport()->geometry().topLeft());
		style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
	}
	QTreeView::paintEvent(event);
}

} // namespace tallyhook
