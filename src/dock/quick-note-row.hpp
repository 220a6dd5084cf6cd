#pragma once

#include "model/quick-notes.hpp"

#include <QWidget>

#include <functional>
#include <vector>

namespace tallyhook {

class FlowLayout;

// The quick notes as buttons that mark with one click, in a row that wraps
// in a narrow panel; hidden while there are none.
class QuickNoteRow : public QWidget {
	Q_OBJECT

public:
	using Press = std::function<void(const QuickNote &note)>;
	using Keys = std::function<QString(const QString &text)>;
	QuickNoteRow(Press press, QWidget *parent = nullptr);

	// The buttons anew; keys tells each note's keys for its tooltip.
	void showNotes(const QuickNotes &notes, Keys keysOf);

	// A button shows at most this many characters of its note (the tooltip
	// has it whole), so that one long note does not make the panel wide.
	static constexpr int shownLength = 24;

	// Asks for no width of its own: the buttons wrap in what the panel has.
	QSize sizeHint() const override;
	bool hasHeightForWidth() const override { return true; }
	int heightForWidth(int width) const override;

protected:
	// A button's tooltip names its keys as they are when it shows: they may
	// have been changed in OBS's settings meanwhile.
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	QString tip(const QuickNote &note) const;

	Press press;
	Keys keys;
	std::vector<QuickNote> shown;
	FlowLayout *flow;
};

} // namespace tallyhook
