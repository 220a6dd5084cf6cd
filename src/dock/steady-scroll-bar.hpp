#pragma once

#include <QRect>
#include <QScrollBar>

namespace tallyhook {

// A scroll bar that is painted again only when it would look different. A
// new marker makes the list's range one row longer; in a long list the
// slider keeps its place and its smallest length, and a repaint would paint
// the bar, and the list and the panel under it, as they were.
class SteadyScrollBar : public QScrollBar {
	Q_OBJECT

public:
	using QScrollBar::QScrollBar;

protected:
	void sliderChange(SliderChange change) override;
	void paintEvent(QPaintEvent *event) override;

private:
	// What the bar showed when it was last painted.
	struct Look {
		QRect slider;
		bool atMinimum = false;
		bool atMaximum = false;
		bool operator==(const Look &other) const
		{
			return slider == other.slider && atMinimum == other.atMinimum && atMaximum == other.atMaximum;
		}
	};
	Look lookNow() const;

	Look painted;
	bool hasPainted = false;
};

} // namespace tallyhook
