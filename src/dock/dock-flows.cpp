#include "dock/marker-dock.hpp"
#include "dialogs/note-dialog.hpp"
#include "model/time-text.hpp"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace tallyhook {

// The popups of START, END and MARK. They run nested event loops, so each
// flow takes a watch of the session before its first popup and hands it back
// with every answer: the session puts the answer where it now belongs.

namespace {

struct Popup {
	QString title;
	QString question;
	QString choicePrompt;
	QList<NoteChoice> choices;
	int defaultChoice;
	bool confirmEmptyNote;
};

struct PopupAnswer {
	bool saved = false;
	QString note;
	qint64 offsetMs = 0;
};

PopupAnswer runPopup(QWidget *parent, const Popup &popup)
{
	NoteDialog dialog(parent, popup.title, popup.question, popup.choicePrompt, popup.choices, popup.defaultChoice,
			  popup.confirmEmptyNote);
	PopupAnswer answer;
	answer.saved = dialog.exec() == QDialog::Accepted;
	if (answer.saved) {
		answer.note = dialog.note();
		answer.offsetMs = dialog.chosenOffsetMs();
	}
	return answer;
}

} // namespace

QString MarkerDock::popupQuestion(const QString &text, qint64 ms) const
{
	if (markers->timeOnSave())
		return QStringLiteral("%1 (the time is taken when you click Save)").arg(text);
	return QStringLiteral("%1 at %2").arg(text, formatTime(ms));
}

void MarkerDock::startPressed()
{
	const Session &session = markers->session();
	if (!session.active)
		return;
	const qint64 pressMs = markers->sessionTimeMs();
	const MarkerSession::Watch before = markers->watch();

	if (const Marker *open = session.openClip()) {
		const int id = open->id;
		const QString label = session.markerLabel(*open);

		QMessageBox box(QMessageBox::Question, QStringLiteral("Clip still open"),
				QStringLiteral("%1 is still open (started at %2).\nWhat happened?")
					.arg(label, timePointText(open->start)),
				QMessageBox::NoButton, window());
		QPushButton *ended = box.addButton(QStringLiteral("It already ended"), QMessageBox::AcceptRole);
		QPushButton *same = box.addButton(QStringLiteral("Same moment, keep it open"), QMessageBox::RejectRole);
		box.addButton(QMessageBox::Cancel);
		box.setDefaultButton(ended);
		box.exec();

		// Nothing typed yet: a session that changed meanwhile ends the flow.
		if (markers->fateSince(before) != MarkerSession::Fate::Same)
			return;
		if (box.clickedButton() == same) {
			showMessage(QStringLiteral("%1 stays open.").arg(label));
			return;
		}
		if (box.clickedButton() != ended)
			return;

		const PopupAnswer end =
			runPopup(window(), {QStringLiteral("End of %1").arg(label),
					    QStringLiteral("You forgot to press END for %1.").arg(label),
					    QStringLiteral("When did it end?"),
					    {{QStringLiteral("It ended just now"), 0, false},
					     {QStringLiteral("It ended earlier"), 0, true},
					     {QStringLiteral("Don't know"), -1, false}},
					    0,
					    false});
		if (!end.saved)
			return;
		const bool changed = markers->fateSince(before) != MarkerSession::Fate::Same;
		markers->answerClipEnd(before,
				       {id, pressMs, end.note, end.offsetMs, QStringLiteral("End was not pressed")});
		// The start question is asked only of the session it was meant for.
		if (changed)
			return;
	}

	const PopupAnswer start = runPopup(window(), {QStringLiteral("Clip start"),
						      popupQuestion(QStringLiteral("Clip start"), pressMs),
						      QStringLiteral("When does the moment start?"),
						      {{QStringLiteral("It starts now"), 0, false},
						       {QStringLiteral("It started earlier"), 0, true}},
						      0,
						      true});
	if (start.saved)
		markers->answerClipStart(before, pressMs, start.note, start.offsetMs);
}

void MarkerDock::endPressed()
{
	const Session &session = markers->session();
	if (!session.active)
		return;
	const qint64 pressMs = markers->sessionTimeMs();
	const MarkerSession::Watch before = markers->watch();

	if (const Marker *open = session.openClip()) {
		const int id = open->id;
		const QString label = session.markerLabel(*open);
		const PopupAnswer end = runPopup(window(), {QStringLiteral("Clip end"),
							    popupQuestion(label + QStringLiteral(" end"), pressMs),
							    QStringLiteral("When does the moment end?"),
							    {{QStringLiteral("It ends now"), 0, false},
							     {QStringLiteral("It ended earlier"), 0, true}},
							    0,
							    true});
		if (end.saved)
			markers->answerClipEnd(before, {id, pressMs, end.note, std::max<qint64>(0, end.offsetMs),
							QStringLiteral("END was pressed after the moment ended")});
		return;
	}

	const PopupAnswer missing = runPopup(
		window(), {QStringLiteral("Clip end"),
			   popupQuestion(QStringLiteral("Clip end"), pressMs),
			   QStringLiteral("START was not pressed for this moment. When did it start?"),
			   {{QStringLiteral("It started earlier"), 0, true}, {QStringLiteral("Don't know"), -1, false}},
			   1,
			   true});
	if (missing.saved)
		markers->answerMissingStart(before, pressMs, missing.note, missing.offsetMs);
}

void MarkerDock::markPressed()
{
	if (!markers->session().active)
		return;
	const qint64 pressMs = markers->sessionTimeMs();
	const MarkerSession::Watch before = markers->watch();

	const PopupAnswer mark = runPopup(
		window(),
		{QStringLiteral("Mark"), popupQuestion(QStringLiteral("Mark"), pressMs), QString(), {}, 0, true});
	if (mark.saved)
		markers->answerMark(before, pressMs, mark.note);
}

} // namespace tallyhook
