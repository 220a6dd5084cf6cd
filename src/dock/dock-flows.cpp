#include "dock/marker-dock.hpp"
#include "dialogs/note-dialog.hpp"
#include "dock/panel-words.hpp"
#include "host/module-text.hpp"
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

QString MarkerDock::popupQuestion(const QString &what, qint64 ms) const
{
	if (markers->settings().timeOnSave())
		return text("Tallyhook.Popup.TakenAtSave").arg(what);
	return text("Tallyhook.Popup.At").arg(what, formatTime(ms));
}

void MarkerDock::startPressed()
{
	const Session &session = markers->session();
	if (!session.active)
		return;
	const qint64 pressMs = markers->clock().nowMs();
	const MarkerSession::Watch before = markers->watch();

	if (const Marker *open = session.openClip()) {
		const int id = open->id;
		const QString label = markerName(open->type, session.markerNumber(*open));

		QMessageBox box(QMessageBox::Question, text("Tallyhook.Popup.StillOpen.Title"),
				text("Tallyhook.Popup.StillOpen.Text").arg(label, timePointText(open->start)),
				QMessageBox::NoButton, window());
		QPushButton *ended = box.addButton(text("Tallyhook.Popup.AlreadyEnded"), QMessageBox::AcceptRole);
		QPushButton *same = box.addButton(text("Tallyhook.Popup.KeepOpen"), QMessageBox::RejectRole);
		box.addButton(QMessageBox::Cancel)->setText(text("Tallyhook.Button.Cancel"));
		box.setDefaultButton(ended);
		box.exec();

		// Nothing typed yet: a session that changed meanwhile ends the flow.
		if (markers->fateSince(before) != MarkerSession::Fate::Same)
			return;
		if (box.clickedButton() == same) {
			showMessage(text("Tallyhook.Message.StaysOpen").arg(label));
			return;
		}
		if (box.clickedButton() != ended)
			return;

		const PopupAnswer end = runPopup(window(), {text("Tallyhook.Popup.EndOf").arg(label),
							    text("Tallyhook.Popup.ForgotEnd").arg(label),
							    text("Tallyhook.Popup.WhenDidItEnd"),
							    {{text("Tallyhook.Popup.EndedJustNow"), 0, false},
							     {text("Tallyhook.Popup.EndedEarlier"), 0, true},
							     {text("Tallyhook.Popup.DontKnow"), -1, false}},
							    0,
							    false});
		if (!end.saved)
			return;
		const bool changed = markers->fateSince(before) != MarkerSession::Fate::Same;
		markers->answerClipEnd(before,
				       {id, pressMs, end.note, end.offsetMs, MarkerSession::LateEnd::NotPressed});
		// The start question is asked only of the session it was meant for.
		if (changed)
			return;
	}

	const PopupAnswer start = runPopup(window(), {text("Tallyhook.Popup.ClipStart"),
						      popupQuestion(text("Tallyhook.Popup.ClipStart"), pressMs),
						      text("Tallyhook.Popup.WhenStart"),
						      {{text("Tallyhook.Popup.StartsNow"), 0, false},
						       {text("Tallyhook.Popup.StartedEarlier"), 0, true}},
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
	const qint64 pressMs = markers->clock().nowMs();
	const MarkerSession::Watch before = markers->watch();

	if (const Marker *open = session.openClip()) {
		const int id = open->id;
		const QString label = markerName(open->type, session.markerNumber(*open));
		const PopupAnswer end = runPopup(
			window(),
			{text("Tallyhook.Popup.ClipEnd"),
			 popupQuestion(text("Tallyhook.Popup.EndOfClip").arg(label), pressMs),
			 text("Tallyhook.Popup.WhenEnd"),
			 {{text("Tallyhook.Popup.EndsNow"), 0, false}, {text("Tallyhook.Popup.EndedEarlier"), 0, true}},
			 0,
			 true});
		if (end.saved)
			markers->answerClipEnd(before, {id, pressMs, end.note, std::max<qint64>(0, end.offsetMs),
							MarkerSession::LateEnd::PressedLater});
		return;
	}

	const PopupAnswer missing = runPopup(window(), {text("Tallyhook.Popup.ClipEnd"),
							popupQuestion(text("Tallyhook.Popup.ClipEnd"), pressMs),
							text("Tallyhook.Popup.MissingStart"),
							{{text("Tallyhook.Popup.StartedEarlier"), 0, true},
							 {text("Tallyhook.Popup.DontKnow"), -1, false}},
							1,
							true});
	if (missing.saved)
		markers->answerMissingStart(before, pressMs, missing.note, missing.offsetMs);
}

void MarkerDock::markPressed()
{
	if (!markers->session().active)
		return;
	const qint64 pressMs = markers->clock().nowMs();
	const MarkerSession::Watch before = markers->watch();

	const PopupAnswer mark = runPopup(window(), {text("Tallyhook.Popup.Mark"),
						     popupQuestion(text("Tallyhook.Popup.Mark"), pressMs),
						     QString(),
						     {},
						     0,
						     true});
	if (mark.saved)
		markers->answerMark(before, pressMs, mark.note);
}

} // namespace tallyhook
