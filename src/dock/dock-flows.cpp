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

// What became of the panel's session while a popup was open. A dropped
// answer would lose what the user typed, so every outcome keeps it.
enum class Fate {
	Same,     // nothing happened to the session
	Ended,    // the same session, ended (stop, exit): the answer still belongs to it
	Replaced, // a split or a new session took its place
};

struct SessionWatch {
	qint64 changeCount;
	qint64 startCount;
};

SessionWatch watch(const MarkerDock &dock)
{
	return {dock.sessionChangeCount, dock.sessionStartCount};
}

Fate fateOf(const MarkerDock &dock, const SessionWatch &before)
{
	if (dock.sessionStartCount != before.startCount)
		return Fate::Replaced;
	return dock.sessionChangeCount != before.changeCount ? Fate::Ended : Fate::Same;
}

// The time an answer stands for once the session changed under its popup. In
// an ended session the press time is still true (its clock is gone). In a new
// one only a time taken at Save belongs to it; a press in the previous file
// has no place there.
struct LateTime {
	bool known;
	qint64 ms;
};

LateTime lateTime(const MarkerDock &dock, Fate fate, qint64 pressMs)
{
	if (fate == Fate::Ended)
		return {true, pressMs};
	if (dock.timeOnSave && dock.session.active)
		return {true, dock.sessionTimeMs()};
	return {false, 0};
}

// The time a popup's answer stands for: the time shown in the popup, or
// the time of the Save when the panel takes it then.
LateTime answerTime(const MarkerDock &dock, Fate fate, qint64 shownMs, qint64 pressMs)
{
	if (fate != Fate::Same)
		return lateTime(dock, fate, pressMs);
	return {true, dock.timeOnSave ? dock.sessionTimeMs() : shownMs};
}

QString otherSessionReason(qint64 pressMs)
{
	return QStringLiteral("pressed at %1 in the previous session").arg(formatTime(pressMs));
}

// A clip start that arrives when the session may no longer be active: an
// open clip only in an active session, otherwise closed with an unknown end.
void placeClipStart(MarkerDock &dock, const TimePoint &start)
{
	if (dock.session.active) {
		dock.startClip(start.ms, start.quality, start.note, start.reason);
		return;
	}
	Marker clip;
	clip.id = dock.session.nextId++;
	clip.type = Clip;
	clip.start = start;
	clip.end = {Unknown, 0, QString(), QStringLiteral("the session ended before END was pressed")};
	dock.session.markers.append(clip);
	dock.commit();
}

void reportLateAnswer(MarkerDock &dock, Fate fate, int markerId, bool timeKnown)
{
	const Marker *marker = dock.session.findMarker(markerId);
	if (!marker)
		return;
	const QString label = dock.session.markerLabel(*marker);
	if (fate == Fate::Ended)
		dock.showMessage(
			QStringLiteral("The session ended while the popup was open. %1 was saved in it.").arg(label));
	else if (timeKnown)
		dock.showMessage(
			QStringLiteral("The session changed while the popup was open. %1 was saved in the new one.")
				.arg(label));
	else
		dock.showMessage(QStringLiteral("The session changed while the popup was open. %1 was saved in the "
						"new one, with an unknown time.")
					 .arg(label));
}

// Closes a clip with an END popup's answer given at time t.
void closeClipWithAnswer(MarkerDock &dock, Marker *clip, qint64 t, const QString &note, qint64 offsetMs,
			 const QString &earlierReason)
{
	if (offsetMs < 0)
		dock.closeClip(clip, 0, Unknown, note, QStringLiteral("End was not pressed"));
	else if (offsetMs == 0)
		dock.closeClip(clip, t, Exact, note, QString());
	else
		dock.closeClip(clip, std::max(clip->start.ms, t - offsetMs), Estimated, note, earlierReason);
}

struct EndAnswer {
	int clipId;     // the clip that was open when the popup opened
	qint64 pressMs; // the time of the press
	qint64 saveMs;  // the time to use when nothing happened to the session
	QString note;
	qint64 offsetMs; // -1 unknown, 0 now, more: that much earlier
	QString earlierReason;
};

void applyEndAnswer(MarkerDock &dock, const EndAnswer &answer, Fate fate)
{
	if (fate == Fate::Replaced) {
		// The clip stayed in the previous file; its continuation (after a
		// split) is the open clip here.
		const LateTime late = lateTime(dock, fate, answer.pressMs);
		const QString reason = otherSessionReason(answer.pressMs);
		if (Marker *open = dock.session.openClip()) {
			const int openId = open->id;
			if (late.known)
				closeClipWithAnswer(dock, open, late.ms, answer.note, answer.offsetMs,
						    answer.earlierReason);
			else
				dock.closeClip(open, 0, Unknown, answer.note, reason);
			reportLateAnswer(dock, fate, openId, late.known);
			return;
		}
		Marker clip;
		clip.id = dock.session.nextId++;
		clip.type = Clip;
		clip.start = {Unknown, 0, QString(), QStringLiteral("started in the previous session")};
		clip.end = late.known ? TimePoint{Exact, late.ms, answer.note, QString()}
				      : TimePoint{Unknown, 0, answer.note, reason};
		dock.session.markers.append(clip);
		dock.commit();
		reportLateAnswer(dock, fate, clip.id, late.known);
		return;
	}

	Marker *clip = dock.session.findMarker(answer.clipId);
	if (!clip)
		return;
	// Still open, or closed without a time meanwhile (the session ended, or
	// START came again): the answer knows better. Closed by the END hotkey:
	// its time stays, and the typed note still belongs to it.
	if (clip->open || clip->end.quality == Unknown) {
		closeClipWithAnswer(dock, clip, fate == Fate::Ended ? answer.pressMs : answer.saveMs, answer.note,
				    answer.offsetMs, answer.earlierReason);
	} else if (clip->end.note.isEmpty() && !answer.note.isEmpty()) {
		clip->end.note = answer.note;
		dock.commit();
	}
	if (fate == Fate::Ended)
		reportLateAnswer(dock, fate, answer.clipId, true);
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
	const qint64 pressMs = sessionTimeMs();
	qint64 t = pressMs;
	const SessionWatch before = watch(*this);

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
		if (fateOf(*this, before) != Fate::Same)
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
		const Fate fate = fateOf(*this, before);
		if (fate == Fate::Same && timeOnSave)
			t = sessionTimeMs();
		applyEndAnswer(*this, {id, pressMs, t, end.note, end.offsetMs, QStringLiteral("End was not pressed")},
			       fate);
		// The start question is asked only of the session it was meant for.
		if (fate != Fate::Same)
			return;
	}

	const PopupAnswer start = runPopup(window(), {QStringLiteral("Clip start"),
						      popupQuestion(QStringLiteral("Clip start"), t),
						      QStringLiteral("When does the moment start?"),
						      {{QStringLiteral("It starts now"), 0, false},
						       {QStringLiteral("It started earlier"), 0, true}},
						      0,
						      true});
	if (!start.saved)
		return;
	const Fate fate = fateOf(*this, before);
	const LateTime at = answerTime(*this, fate, t, pressMs);

	TimePoint point;
	if (!at.known)
		point = {Unknown, 0, start.note, otherSessionReason(pressMs)};
	else if (start.offsetMs <= 0)
		point = {Exact, at.ms, start.note, QString()};
	else
		point = {Estimated, std::max<qint64>(0, at.ms - start.offsetMs), start.note,
			 QStringLiteral("already in progress when START was pressed")};
	placeClipStart(*this, point);
	if (fate != Fate::Same)
		reportLateAnswer(*this, fate, session.nextId - 1, at.known);
}

void MarkerDock::endPressed()
{
	if (!session.active)
		return;
	const qint64 pressMs = sessionTimeMs();
	qint64 t = pressMs;
	const SessionWatch before = watch(*this);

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
		if (!end.saved)
			return;
		const Fate fate = fateOf(*this, before);
		if (fate == Fate::Same && timeOnSave)
			t = sessionTimeMs();
		applyEndAnswer(*this,
			       {id, pressMs, t, end.note, std::max<qint64>(0, end.offsetMs),
				QStringLiteral("END was pressed after the moment ended")},
			       fate);
		return;
	}

	const PopupAnswer missing = runPopup(
		window(), {QStringLiteral("Clip end"),
			   popupQuestion(QStringLiteral("Clip end"), t),
			   QStringLiteral("START was not pressed for this moment. When did it start?"),
			   {{QStringLiteral("It started earlier"), 0, true}, {QStringLiteral("Don't know"), -1, false}},
			   1,
			   true});
	if (!missing.saved)
		return;
	const Fate fate = fateOf(*this, before);
	const LateTime at = answerTime(*this, fate, t, pressMs);

	Marker clip;
	clip.id = session.nextId++;
	clip.type = Clip;
	clip.start.reason = QStringLiteral("START was not pressed");
	if (missing.offsetMs < 0 || !at.known) {
		clip.start.quality = Unknown;
		clip.start.ms = 0;
	} else {
		clip.start.quality = Estimated;
		clip.start.ms = std::max<qint64>(0, at.ms - missing.offsetMs);
	}
	clip.end = at.known ? TimePoint{Exact, at.ms, missing.note, QString()}
			    : TimePoint{Unknown, 0, missing.note, otherSessionReason(pressMs)};
	session.markers.append(clip);
	commit();
	if (fate != Fate::Same)
		reportLateAnswer(*this, fate, clip.id, at.known);
}

void MarkerDock::markPressed()
{
	if (!session.active)
		return;
	const qint64 pressMs = sessionTimeMs();
	const SessionWatch before = watch(*this);

	const PopupAnswer mark = runPopup(
		window(),
		{QStringLiteral("Mark"), popupQuestion(QStringLiteral("Mark"), pressMs), QString(), {}, 0, true});
	if (!mark.saved)
		return;
	const Fate fate = fateOf(*this, before);
	if (fate == Fate::Same) {
		addMark(timeOnSave ? sessionTimeMs() : pressMs, mark.note);
		return;
	}

	const LateTime at = lateTime(*this, fate, pressMs);
	Marker marker;
	marker.id = session.nextId++;
	marker.type = Mark;
	marker.start = at.known ? TimePoint{Exact, at.ms, mark.note, QString()}
				: TimePoint{Unknown, 0, mark.note, otherSessionReason(pressMs)};
	session.markers.append(marker);
	commit();
	reportLateAnswer(*this, fate, marker.id, at.known);
}
