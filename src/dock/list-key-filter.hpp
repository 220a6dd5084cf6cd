#pragma once

#include <QObject>

#include <functional>

namespace tallyhook {

// Keyboard use of the marker list, as in the host's own lists: Enter edits
// the current row and Delete deletes it (after asking). The list takes these
// keys before any shortcut of the host's main window can. Also tells when the
// list's theme changed, so that its colours and column widths follow.
class ListKeyFilter : public QObject {
	Q_OBJECT

public:
	ListKeyFilter(QObject *parent, std::function<void()> edit, std::function<void()> remove,
		      std::function<void()> lookChanged);

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	std::function<void()> edit;
	std::function<void()> remove;
	std::function<void()> lookChanged;
};

} // namespace tallyhook
