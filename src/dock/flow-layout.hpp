#pragma once

#include <QLayout>
#include <QList>

namespace tallyhook {

// Lays its widgets out left to right and goes on in the next line where the
// width ends, so that a row of buttons stays readable in a narrow panel. Its
// height follows its width.
class FlowLayout : public QLayout {
public:
	explicit FlowLayout(QWidget *parent = nullptr, int spacing = 4);
	~FlowLayout() override;

	void addItem(QLayoutItem *item) override;
	int count() const override { return int(items.size()); }
	QLayoutItem *itemAt(int index) const override { return items.value(index); }
	QLayoutItem *takeAt(int index) override;

	Qt::Orientations expandingDirections() const override { return {}; }
	bool hasHeightForWidth() const override { return true; }
	int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
	QSize sizeHint() const override;
	QSize minimumSize() const override;
	void setGeometry(const QRect &rect) override;

private:
	// The height the items take in rect; places them when place is true.
	int arrange(const QRect &rect, bool place) const;

	QList<QLayoutItem *> items;
	int gap;
};

} // namespace tallyhook
