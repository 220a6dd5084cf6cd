#include "dock/marker-list-view.hpp"
#include "dock/steady-scroll-bar.hpp"

#include <QColor>
#include <QEvent>
#include <QFontMetrics>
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

MarkerListView::MarkerListView(QWidget *parent) : QTableView(parent)
{
	setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
	setShowGrid(false);
	setWordWrap(false);
	setCornerButtonEnabled(false);
	// Tab leaves the list, as it leaves a tree.
	setTabKeyNavigation(false);
	QHeaderView *rows = verticalHeader();
	rows->hide();
	rows->setMinimumSectionSize(1);
	rows->setSectionResizeMode(QHeaderView::Fixed);
	// The columns' header as a tree has it: titles on the left, not a
	// button, no column highlighted by the current cell.
	QHeaderView *columns = horizontalHeader();
	columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
	columns->setSectionsClickable(false);
	columns->setHighlightSections(false);
	connect(columns, &QHeaderView::sectionResized, this, [this] { headerResized = true; });
	fitRowHeight();
}

QHeaderView *MarkerListView::header() const
{
	return horizontalHeader();
}

void MarkerListView::fitRowHeight()
{
	QStyleOptionViewItem option;
	option.initFrom(this);
	option.font = font();
	option.fontMetrics = QFontMetrics(option.font);
	option.features = QStyleOptionViewItem::HasDisplay;
	option.text = QStringLiteral("Mg");
	option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
	const int text = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
	// A clip file's icon fits as well.
	const int icon = iconSize().isValid() ? iconSize().height()
					      : style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
	const int height = std::max(text, icon);
	if (height > 0 && verticalHeader()->defaultSectionSize() != height)
		verticalHeader()->setDefaultSectionSize(height);
}

void MarkerListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
	QTableView::rowsInserted(parent, start, end);
	if (start == 0 && !parent.isValid())
		rowsOnTop += end - start + 1;
	else
		repaintAll = true;
	settleSoon();
}

void MarkerListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
	QTableView::rowsAboutToBeRemoved(parent, start, end);
	repaintAll = true;
	settleSoon();
}

void MarkerListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
	QTableView::dataChanged(topLeft, bottomRight, roles);
	repaintAll = true;
	settleSoon();
}

void MarkerListView::reset()
{
	QTableView::reset();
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
	// The header is laid out anew with the rows and would be painted again,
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
	const int rowHeight = verticalHeader()->defaultSectionSize();
	if (verticalScrollBar()->value() != scrolled || rowHeight <= 0) {
		port->update();
		return;
	}
	const int height = std::min(rowHeight * added, port->height());
	port->scroll(0, height);
	port->update(0, 0, port->width(), height);
}

bool MarkerListView::event(QEvent *event)
{
	const bool done = QTableView::event(event);
	if (event->type() == QEvent::Polish)
		fitRowHeight();
	return done;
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
	return QTableView::viewportEvent(event);
}

void MarkerListView::changeEvent(QEvent *event)
{
	QTableView::changeEvent(event);
	if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
		followBackground();
	if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
		fitRowHeight();
}

QModelIndex MarkerListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
	switch (cursorAction) {
	case MoveHome:
	case MoveEnd: {
		// The first or last row, in the current column.
		const QModelIndex row = QTableView::moveCursor(cursorAction, modifiers | Qt::ControlModifier);
		const QModelIndex current = currentIndex();
		return row.isValid() && current.isValid() ? row.siblingAtColumn(current.column()) : row;
	}
	case MoveLeft:
	case MoveRight:
	case MoveNext:
	case MovePrevious:
		return currentIndex();
	default:
		return QTableView::moveCursor(cursorAction, modifiers);
	}
}

// The style sheets of OBS's themes give the list's background to the list,
// which paints it behind its viewport; the viewport paints nothing of its
// own below its rows. Qt then paints the panel and the list under every
// change of the viewport. When the list's background covers every pixel
// (tried on a small image, where rounded corners or a colour with alpha
// show), the viewport paints it itself and is marked opaque.
void MarkerListView::followBackground()
{
	QWidget *port = viewport();
	paintsBackground = false;
	solidBackground = QColor();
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
		bool solid = true;
		const QRgb first = probe.pixel(0, 0);
		for (int y = 0; y < probe.height() && paintsBackground; ++y) {
			const auto *line = reinterpret_cast<const QRgb *>(probe.constScanLine(y));
			for (int x = 0; x < probe.width() && paintsBackground; ++x) {
				paintsBackground = qAlpha(line[x]) == 255;
				solid = solid && line[x] == first;
			}
		}
		// One colour everywhere (no border, gradient or picture): filled
		// without asking the style sheet.
		if (paintsBackground && solid)
			solidBackground = QColor::fromRgba(first);
	}
	port->setAttribute(Qt::WA_OpaquePaintEvent, paintsBackground);
}

void MarkerListView::paintEvent(QPaintEvent *event)
{
	if (paintsBackground) {
		// The list's background where the list would have painted it.
		QPainter painter(viewport());
		if (solidBackground.isValid()) {
			for (const QRect &area : event->region())
				painter.fillRect(area, solidBackground);
		} else {
			painter.setClipRegion(event->region());
			QStyleOption option;
			option.initFrom(this);
			option.rect = rect().translated(-viewport()->geometry().topLeft());
			style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
		}
	}
	QTableView::paintEvent(event);
}

} // namespace tallyhook
