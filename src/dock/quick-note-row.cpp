/*
 * Builds one push button for each quick note and wraps them in a flow layout. showNotes keeps the
 * notes in the same order as the buttons, so that a button's place in the flow finds its note
 * again when eventFilter renews a tooltip. A click hands the button's own copy of its note to the
 * press callback.
 */
#include "dock/quick-note-row.hpp"
#include "dock/flow-layout.hpp"
#include "host/module-text.hpp"

#include <QEvent>
#include <QPushButton>

namespace tallyhook {

namespace {

// At most shownLength characters, and an & that is not a shortcut's mark.
QString shortened(const QString &text)
{
	QString shown = text;
	if (text.size() > QuickNoteRow::shownLength) {
		// A note of 30 characters keeps 23 and gets the ellipsis, 24 in all. If the 23rd is the
		// first half of a surrogate pair, only 22 stay, as half a pair is no character.
		int cut = QuickNoteRow::shownLength - 1;
		if (text.at(cut - 1).isHighSurrogate())
			--cut;
		shown = text.left(cut) + QChar(0x2026);
	}
	// Doubled after the cut, so that the limit counts what is seen and no && is cut in two.
	return shown.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

QuickNoteRow::QuickNoteRow(Press press, QWidget *parent) : QWidget(parent), press(std::move(press))
{
	setObjectName(QStringLiteral("quickNotes"));
	flow = new FlowLayout(this);
	setVisible(false);
}

QSize QuickNoteRow::sizeHint() const
{
	const int width = flow->minimumSize().width();
	return QSize(width, flow->heightForWidth(width));
}

int QuickNoteRow::heightForWidth(int width) const
{
	return flow->heightForWidth(width);
}

QString QuickNoteRow::tip(const QuickNote &note) const
{
	const QString bound = keys ? keys(note.text) : QString();
	// Both texts go into one arg call, so that a %2 typed in a note is not taken for the place of
	// the keys.
	return text(note.kind == QuickNoteKind::Start ? "Tallyhook.QuickNotes.StartButton.Tip"
						      : "Tallyhook.QuickNotes.MarkButton.Tip")
		.arg(note.text, bound.isEmpty() ? text("Tallyhook.QuickNotes.NoKey") : bound);
}

bool QuickNoteRow::eventFilter(QObject *watched, QEvent *event)
{
	if (event->type() == QEvent::ToolTip) {
		auto *button = qobject_cast<QPushButton *>(watched);
		const int index = button ? flow->indexOf(button) : -1;
		if (index >= 0 && index < int(shown.size()))
			button->setToolTip(tip(shown[size_t(index)]));
	}
	// The event goes on to the button, which then shows the text just set.
	return QWidget::eventFilter(watched, event);
}

void QuickNoteRow::showNotes(const QuickNotes &notes, Keys keysOf)
{
	keys = std::move(keysOf);
	shown = notes.notes();
	// Deleting a layout item leaves its widget alive, so each button is deleted too.
	while (QLayoutItem *item = flow->takeAt(0)) {
		delete item->widget();
		delete item;
	}
	for (int i = 0; i < notes.size(); ++i) {
		const QuickNote note = notes.at(i);
		const bool start = note.kind == QuickNoteKind::Start;
		// The note's text is the user's own: shown as typed, never translated.
		auto *button = new QPushButton(
			text(start ? "Tallyhook.QuickNotes.StartButton" : "Tallyhook.QuickNotes.MarkButton")
				.arg(shortened(note.text)),
			this);
		button->setObjectName(QStringLiteral("quickNote"));
		button->setToolTip(tip(note));
		button->installEventFilter(this);
		connect(button, &QPushButton::clicked, this, [this, note] { press(note); });
		flow->addWidget(button);
	}
	setVisible(!notes.isEmpty());
	updateGeometry();
}

} // namespace tallyhook
