#pragma once

#include <QTreeView>

namespace tallyhook {

// The panel's list: a tree view of flat rows of one height, which settles
// the layout of its rows and header as soon as the model has changed, before
// the window paints. Left to itself, the tree lays its rows out while it
// paints, and its header then asks to be painted again: every change of the
// list painted the list twice. Its viewport paints the tree's background
// itself when that is opaque (every OBS theme's is), so that the panel and
// the tree are not painted under the rows at every change as well. Rows put
// in on top (a new marker) move the rows on screen down and paint only
// themselves.
class MarkerListView : public QTreeView {
	Q_OBJECT

public:
	explicit MarkerListView(QWidget *parent = nullptr);

	// Rows in alternating colours, counted from the bottom row, so that a
	// row keeps its colour when rows are put in above it. (The tree's own
	// alternating colours count from the top and stay off.)
	void setStripes(bool on);

protected:
	void rowsInserted(const QModelIndex &parent, int start, int end) override;
	void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
	void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
			 const QVector<int> &roles = QVector<int>()) override;
	void reset() override;
	void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
	bool viewportEvent(QEvent *event) override;
	void changeEvent(QEvent *event) override;
	void paintEvent(QPaintEvent *event) override;

private:
	void settleSoon();
	void settle();
	void followBackground();

	bool settling = false;
	// What the model did since the list was last settled.
	int rowsOnTop = 0;
	bool repaintAll = false;
	bool headerResized = false;
	bool stripes = false;
	bool paintsBackground = false;
};

} // namespace tallyhook
