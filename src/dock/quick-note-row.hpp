#pragma once

#include "model/quick-notes.hpp"

#include <QWidget>

#include <functional>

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
	void showNotes(const QuickNotes &notes, const Keys &keys);

	// A button shows at most this many characters of its note (the tooltip
	// has it whole), so that one long note does not make the panel wide.
	static constexpr int shownLength = 24;

	// Asks for no width of its own: the buttons wrap in what the panel has.
	QSize sizeHint() const override;
	bool hasHeightForWidth() const override { return true; }
	int heightForWidth(int width) const override;

private:
	Press press;
	FlowLayout *flow;
};

} // namespace tallyhook
