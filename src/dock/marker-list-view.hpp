#pragma once

#include <QTreeView>

namespace tallyhook {

// The panel's list: a tree view of flat rows of one height, which settles
// the layout of its rows and header as soon as the model has changed, before
// the window paints. Left to itself, the tree lays its rows out while it
// paints, and its header then asks to be painted again: every change of the
// list painted the list twice. Its viewport paints the tree's background
// itself when that is opaque (every OBS theme's is), so that the panel and
// the tree are not painted under the rows at every change as well.
class MarkerListView : public QTreeView {
	Q_OBJECT

public:
	explicit MarkerListView(QWidget *parent = nullptr);

protected:
	void rowsInserted(const QModelIndex &parent, int start, int end) override;
	void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
	void reset() override;
	bool viewportEvent(QEvent *event) override;
	void changeEvent(QEvent *event) override;
	void paintEvent(QPaintEvent *event) override;

private:
	void settleSoon();
	void settle();
	void followBackground();

	bool settling = false;
	bool paintsBackground = false;
};

} // namespace tallyhook
