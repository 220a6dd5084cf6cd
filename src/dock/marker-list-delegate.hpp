#pragma once

#include <QCache>
#include <QFont>
#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <optional>

namespace tallyhook {

// Draws the list's cells as the style does, with each cell's text laid out
// once and kept. A new marker shifts every row on screen, so every cell is
// drawn again at every change; laying all their texts out anew each time
// costs more than everything else the change does.
class MarkerListDelegate : public QStyledItemDelegate {
	Q_OBJECT

public:
	using QStyledItemDelegate::QStyledItemDelegate;

	void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

	// The style, its sheet, the palette or the font changed: what was
	// learnt of how the style draws cells no longer holds.
	void forgetLooks();

	// Rows in alternating colours, counted from the bottom row, so that a
	// row keeps its colour when rows are put in above it. (A view's own
	// alternating colours count from the top and stay off.)
	void setStripes(bool on) { stripes = on; }

	// What qHash returns in this Qt.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
	using Hash = size_t;
#else
	using Hash = uint;
#endif

private:
	// What initStyleOption() gives a cell, less the copy of the whole palette
	// it makes for a cell with a text colour of its own (every cell that
	// needs attention): that colour comes back in foreground. False for a
	// cell with a font, an icon or a check box of its own.
	bool initPlainCell(QStyleOptionViewItem *item, const QModelIndex &index,
			   std::optional<QBrush> *foreground) const;

	const QStaticText *laidOut(const QString &text, const QFont &font, int width, Qt::TextElideMode elide) const;

	// How the style draws the cells of one kind (state, position, size,
	// background): whether it paints anything behind the text, and where
	// the text goes within the cell.
	struct Look {
		bool drawsPanel = true;
		QRect textArea;
	};
	const Look &lookOf(const QStyleOptionViewItem &item, const QStyle *style, const QPainter *painter) const;

	struct LookKey {
		int state;
		int features;
		int position;
		int direction;
		QSize size;
		int backgroundStyle;
		QRgb background;
		qint64 palette;
		bool operator==(const LookKey &other) const
		{
			return state == other.state && features == other.features && position == other.position &&
			       direction == other.direction && size == other.size &&
			       backgroundStyle == other.backgroundStyle && background == other.background &&
			       palette == other.palette;
		}
		friend Hash qHash(const LookKey &key, Hash seed = 0)
		{
			return seed ^ Hash(key.state) ^ (Hash(key.features) << 8) ^ (Hash(key.position) << 12) ^
			       (Hash(key.size.width()) << 16) ^ Hash(key.size.height()) ^ Hash(key.background) ^
			       Hash(key.palette);
		}
	};
	mutable QHash<LookKey, Look> looks;

	struct Cell {
		QString text;
		int width;
		bool elided;
		bool operator==(const Cell &other) const
		{
			return width == other.width && elided == other.elided && text == other.text;
		}
		friend Hash qHash(const Cell &cell, Hash seed = 0) { return qHash(cell.text, seed) ^ Hash(cell.width); }
	};
	// By text and width, for the font last drawn with.
	mutable QCache<Cell, QStaticText> texts{4000};
	mutable QFont textsFont;
	bool stripes = false;
};

} // namespace tallyhook
