#pragma once

#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QStyledItemDelegate>

// Draws the list's cells as the style does, with each cell's text laid out
// once and kept. A new marker shifts every row on screen, so every cell is
// drawn again at every change; laying all their texts out anew each time
// costs more than everything else the change does.
class MarkerListDelegate : public QStyledItemDelegate {
	Q_OBJECT

public:
	using QStyledItemDelegate::QStyledItemDelegate;

	void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
	const QStaticText *laidOut(const QString &text, const QFont &font, int width, Qt::TextElideMode elide) const;

	struct Cell {
		QString text;
		int width;
		bool elided;
		bool operator==(const Cell &other) const
		{
			return width == other.width && elided == other.elided && text == other.text;
		}
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
		using Hash = size_t;
#else
		using Hash = uint;
#endif
		friend Hash qHash(const Cell &cell, Hash seed = 0)
		{
			return qHash(cell.text, seed) ^ Hash(cell.width);
		}
	};
	// By text and width, for the font last drawn with.
	mutable QCache<Cell, QStaticText> texts{4000};
	mutable QFont textsFont;
};
