#pragma once

#include <QColor>
#include <QTableView>

class QHeaderView;

namespace tallyhook {

// The panel's list: a table of rows of one fixed height with a header of
// columns and no row header, so that a new row costs no measuring of rows
// and no layout of every row. (A tree view lays out all its rows again at
// every row put in, and measures its first row each time.) It settles its
// layout as soon as the model has changed, before the window paints, and its
// viewport paints the list's background itself when that is opaque (every
// OBS theme's is), so that the panel and the list are not painted under the
// rows at every change. Rows put in on top (a new marker) move the rows on
// screen down and paint only themselves. Keys move from row to row as in a
// tree: Home and End go to the first and last row.
class MarkerListView : public QTableView {
	Q_OBJECT

public:
	explicit MarkerListView(QWidget *parent = nullptr);

	// The header of the columns.
	QHeaderView *header() const;

protected:
	void rowsInserted(const QModelIndex &parent, int start, int end) override;
	void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
	void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
			 const QVector<int> &roles = QVector<int>()) override;
	void reset() override;
	QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
	bool event(QEvent *event) override;
	bool viewportEvent(QEvent *event) override;
	void changeEvent(QEvent *event) override;
	void paintEvent(QPaintEvent *event) override;

private:
	void settleSoon();
	void settle();
	void followBackground();
	// The rows' height, from the font and the style: as tall as a cell with
	// a line of text, and at least as tall as an icon.
	void fitRowHeight();

	bool settling = false;
	// What the model did since the list was last settled.
	int rowsOnTop = 0;
	bool repaintAll = false;
	bool headerResized = false;
	bool paintsBackground = false;
	// The background's colour when it is one colour.
	QColor solidBackground;
};

} // namespace tallyhook
