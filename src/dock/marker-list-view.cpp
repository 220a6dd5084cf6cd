#include "dock/marker-list-view.hpp"

#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace tallyhook {

MarkerListView::MarkerListView(QWidget *parent) : QTreeView(parent) {}

void MarkerListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
	QTreeView::rowsInserted(parent, start, end);
	settleSoon();
}

void MarkerListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
	QTreeView::rowsAboutToBeRemoved(parent, start, end);
	settleSoon();
}

void MarkerListView::reset()
{
	QTreeView::reset();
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
	executeDelayedItemsLayout();
	// The header sizes its stretched section when asked for a size.
	header()->sectionSize(0);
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
