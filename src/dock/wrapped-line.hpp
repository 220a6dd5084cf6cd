#pragma once

#include <QWidget>

class QLabel;

namespace tallyhook {

// A word-wrapped line of text that takes the panel's width and changes often
// (the detail and message lines). A label asks its parent's layout for a new
// geometry at every new text, and that request travels up through the dock
// to OBS's main window, which lays out every dock again. Held in this widget
// without a layout, the label's new text lays out the panel only when the
// line needs another height.
class WrappedLine : public QWidget {
	Q_OBJECT

public:
	explicit WrappedLine(QWidget *parent = nullptr);

	QLabel *label() const { return line; }
	// Keeps the height of one line also while the label is empty, so that
	// a text coming or going never lays out the panel.
	void keepOneLine();

	QSize sizeHint() const override;
	QSize minimumSizeHint() const override;
	bool hasHeightForWidth() const override { return true; }
	int heightForWidth(int width) const override;

protected:
	bool event(QEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;

private:
	// Asks the panel for room when the label needs another height than it
	// has; else fits the label into this widget again.
	void followLabel();

	int oneLineHeight() const;

	QLabel *line;
	bool keepsOneLine = false;
};

} // namespace tallyhook
