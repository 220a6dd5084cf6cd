#include "session/marker-session.hpp"
#include "model/file-texts.hpp"
#include "model/time-text.hpp"

#include <obs-frontend-api.h>
#include <obs.hpp>

namespace tallyhook {

QuickNotes::Refusal MarkerSession::addQuickNote(const QuickNote &note)
{
	const QuickNotes::Refusal refusal = quick.notes.add(note);
	if (refusal == QuickNotes::Refusal::None)
		emit quickNotesChanged();
	return refusal;
}

QuickNotes::Refusal MarkerSession::replaceQuickNote(int index, const QuickNote &note)
{
	if (index >= 0 && index < quick.notes.size() && quick.notes.at(index) == note)
		return QuickNotes::Refusal::None;
	const QuickNotes::Refusal refusal = quick.notes.replace(index, note);
	if (refusal == QuickNotes::Refusal::None)
		emit quickNotesChanged();
	return refusal;
}

void MarkerSession::removeQuickNote(int index)
{
	if (quick.notes.remove(index))
		emit quickNotesChanged();
}

void MarkerSession::moveQuickNote(int from, int to)
{
	if (from != to && quick.notes.move(from, to))
		emit quickNotesChanged();
}

// As the START or MARK hotkey, with the note's text and a message that names it.
qint32 MarkerSession::pressQuickNote(SessionClock::PressTime at, const QuickNote &note)
{
	const bool start = note.kind == QuickNoteKind::Start;
	return pressHotkey(
		at, start ? SessionMessage::Kind::QuickNoteClipStarted : SessionMessage::Kind::QuickNoteMarkSaved,
		[&](qint64 t) {
			const qint32 id = current.nextId;
			// A START closes the clip still open, as the hotkey does.
			if (start)
				startClip(t, TimeQuality::Exact, note.text, QString());
			else
				addMark(t, note.text);
			return id;
		},
		note.text);
}

void MarkerSession::setMarkSceneChanges(bool on)
{
	if (quick.markSceneChanges == on)
		return;
	quick.markSceneChanges = on;
	emit quickNotesChanged();
}

void MarkerSession::setMarkPauses(bool on)
{
	if (quick.markPauses == on)
		return;
	quick.markPauses = on;
	emit quickNotesChanged();
}

// A mark that the user did not press: its reason says so, and it never asks.
// The notes file already holds only the recorded stretches (its times are
// positions in the file), but neither where a pause was nor how long it
// lasted: those the pause marks tell.
void MarkerSession::markByItself(int event)
{
	// Kept also while no session runs, so that a resume knows its pause.
	if (event == OBS_FRONTEND_EVENT_RECORDING_PAUSED)
		pausedFor.start();
	if (!current.active)
		return;

	Marker mark;
	mark.type = MarkerType::Mark;
	switch (event) {
	case OBS_FRONTEND_EVENT_SCENE_CHANGED: {
		if (!quick.markSceneChanges)
			return;
		OBSSourceAutoRelease scene = obs_frontend_get_current_scene();
		const char *name = scene ? obs_source_get_name(scene) : nullptr;
		mark.start.note = QString::fromUtf8(name ? name : "");
		mark.start.reason = reasonText(Reason::SceneChanged);
		break;
	}
	case OBS_FRONTEND_EVENT_RECORDING_PAUSED:
		if (!quick.markPauses || current.kind != SessionKind::Recording)
			return;
		mark.start.reason = reasonText(Reason::RecordingPaused);
		break;
	case OBS_FRONTEND_EVENT_RECORDING_UNPAUSED:
		if (!quick.markPauses || current.kind != SessionKind::Recording)
			return;
		mark.start.reason =
			reasonText(Reason::RecordingResumed, formatTime(pausedFor.isValid() ? pausedFor.elapsed() : 0));
		break;
	default:
		return;
	}
	mark.start.quality = TimeQuality::Exact;
	mark.start.ms = timeBase.nowMs();
	appendMarker(mark);
}

} // namespace tallyhook
