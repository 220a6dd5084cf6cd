#include "marker-dock.hpp"
#include "note-dialog.hpp"
#include "time-text.hpp"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

// The popups run nested event loops: hotkeys, host events and splits are
// served while they are open. So every flow remembers sessionChangeCount and
// the marker's id, and checks both again after each popup.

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
	if (timeOnSave)
		return QStringLiteral("%1 (the time is taken when you click Save)").arg(text);
	return QStringLiteral("%1 at %2").arg(text, formatTime(ms));
}

void MarkerDock::startPressed()
{
	if (!session.active)
		return;
	qint64 t = sessionTimeMs();
	const qint64 changeCount = sessionChangeCount;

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
		if (!end.saved || sessionChangeCount != changeCount)
			return;
		if (timeOnSave)
			t = sessionTimeMs();

		Marker *clip = session.findMarker(id);
		if (clip && clip->open) {
			const qint64 o = end.offsetMs;
			if (o < 0)
				closeClip(clip, 0, Unknown, end.note, QStringLiteral("End was not pressed"));
			else if (o == 0)
				closeClip(clip, t, Exact, end.note, QString());
			else
				closeClip(clip, std::max(clip->start.ms, t - o), Estimated, end.note,
					  QStringLiteral("End was not pressed"));
		}
	}

	const PopupAnswer start = runPopup(window(), {QStringLiteral("Clip start"),
						      popupQuestion(QStringLiteral("Clip start"), t),
						      QStringLiteral("When does the moment start?"),
						      {{QStringLiteral("It starts now"), 0, false},
						       {QStringLiteral("It started earlier"), 0, true}},
						      0,
						      true});
	if (!start.saved || sessionChangeCount != changeCount || !session.active)
		return;
	if (timeOnSave)
		t = sessionTimeMs();
	if (start.offsetMs <= 0)
		startClip(t, Exact, start.note, QString());
	else
		startClip(std::max<qint64>(0, t - start.offsetMs), Estimated, start.note,
			  QStringLiteral("already in progress when START was pressed"));
}

void MarkerDock::endPressed()
{
	if (!session.active)
		return;
	qint64 t = sessionTimeMs();
	const qint64 changeCount = sessionChangeCount;

	if (const Marker *open = session.openClip()) {
		const int id = open->id;
		const QString label = session.markerLabel(*open);
		const PopupAnswer end = runPopup(window(), {QStringLiteral("Clip end"),
							    popupQuestion(label + QStringLiteral(" end"), t),
							    QStringLiteral("When does the moment end?"),
							    {{QStringLiteral("It ends now"), 0, false},
							     {QStringLiteral("It ended earlier"), 0, true}},
							    0,
							    true});
		if (!end.saved || sessionChangeCount != changeCount)
			return;
		if (timeOnSave)
			t = sessionTimeMs();

		Marker *clip = session.findMarker(id);
		if (!clip)
			return;
		if (clip->open) {
			if (end.offsetMs <= 0)
				closeClip(clip, t, Exact, end.note, QString());
			else
				closeClip(clip, std::max(clip->start.ms, t - end.offsetMs), Estimated, end.note,
					  QStringLiteral("END was pressed after the moment ended"));
		} else if (clip->end.note.isEmpty()) {
			// Closed meanwhile (by a hotkey): the typed note still belongs to it.
			clip->end.note = end.note;
			commit();
		}
		return;
	}

	const PopupAnswer missing = runPopup(
		window(), {QStringLiteral("Clip end"),
			   popupQuestion(QStringLiteral("Clip end"), t),
			   QStringLiteral("START was not pressed for this moment. When did it start?"),
			   {{QStringLiteral("It started earlier"), 0, true}, {QStringLiteral("Don't know"), -1, false}},
			   1,
			   true});
	if (!missing.saved || sessionChangeCount != changeCount)
		return;
	if (timeOnSave)
		t = sessionTimeMs();

	Marker clip;
	clip.id = session.nextId++;
	clip.type = Clip;
	clip.start.reason = QStringLiteral("START was not pressed");
	if (missing.offsetMs < 0) {
		clip.start.quality = Unknown;
		clip.start.ms = 0;
	} else {
		clip.start.quality = Estimated;
		clip.start.ms = std::max<qint64>(0, t - missing.offsetMs);
	}
	clip.end = {Exact, t, missing.note, QString()};
	session.markers.append(clip);
	commit();
}

void MarkerDock::markPressed()
{
	if (!session.active)
		return;
	qint64 t = sessionTimeMs();
	const qint64 changeCount = sessionChangeCount;

	const PopupAnswer mark = runPopup(
		window(), {QStringLiteral("Mark"), popupQuestion(QStringLiteral("Mark"), t), QString(), {}, 0, true});
	if (!mark.saved || sessionChangeCount != changeCount)
		return;
	if (timeOnSave)
		t = sessionTimeMs();
	addMark(t, mark.note);
}
