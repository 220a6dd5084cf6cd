#include "session/marker-session.hpp"
#include "model/file-texts.hpp"
#include "model/time-text.hpp"

#include <algorithm>

namespace tallyhook {

// A popup's answer, once its popup closed. A dropped answer would lose what
// the user typed, so every fate of the session keeps it.

namespace {

QString otherSessionReason(qint64 pressMs)
{
	return reasonText(Reason::PressedInPreviousSession, formatTime(pressMs));
}

} // namespace

MarkerSession::Fate MarkerSession::fateSince(const Watch &before) const
{
	if (startCount != before.startCount)
		return Fate::Replaced;
	return changeCount != before.changeCount ? Fate::Ended : Fate::Same;
}

// The time an answer stands for once the session changed under its popup. In
// an ended session the press time is still true (its clock is gone). In a new
// one only a time taken at Save belongs to it; a press in the previous file
// has no place there.
MarkerSession::LateTime MarkerSession::lateTime(Fate fate, qint64 pressMs) const
{
	if (fate == Fate::Ended)
		return {true, pressMs};
	if (stored.timeOnSave() && current.active)
		return {true, timeBase.nowMs()};
	return {false, 0};
}

// A clip start that arrives when the session may no longer be active: an
// open clip only in an active session, otherwise closed with an unknown end.
void MarkerSession::placeClipStart(const TimePoint &start)
{
	if (current.active) {
		startClip(start.ms, start.quality, start.note, start.reason);
		return;
	}
	Marker clip;
	clip.type = MarkerType::Clip;
	clip.start = start;
	clip.end = {TimeQuality::Unknown, 0, QString(), reasonText(Reason::SessionEndedFirst)};
	appendMarker(clip);
}

void MarkerSession::reportLateAnswer(Fate fate, int markerId, bool timeKnown)
{
	const Marker *marker = current.findMarker(markerId);
	if (!marker)
		return;
	SessionMessage news;
	news.kind = fate == Fate::Ended ? SessionMessage::Kind::SavedInEndedSession
		    : timeKnown         ? SessionMessage::Kind::SavedInNewSession
					: SessionMessage::Kind::SavedInNewSessionUnknown;
	news.marker = {marker->type, current.markerNumber(*marker)};
	emit message(news);
}

// Closes a clip with an END popup's answer given at time t.
void MarkerSession::closeClipWithAnswer(int clipId, qint64 t, const QString &note, qint64 offsetMs, LateEnd late)
{
	const Marker *clip = current.findMarker(clipId);
	if (!clip)
		return;
	if (offsetMs < 0)
		closeClip(clipId, 0, TimeQuality::Unknown, note, reasonText(Reason::EndNotPressed));
	else if (offsetMs == 0)
		closeClip(clipId, t, TimeQuality::Exact, note, QString());
	else
		closeClip(clipId, std::max(clip->start.ms, t - offsetMs), TimeQuality::Estimated, note,
			  reasonText(late == LateEnd::NotPressed ? Reason::EndNotPressed : Reason::EndPressedLate));
}

void MarkerSession::answerClipEnd(const Watch &before, const EndAnswer &answer)
{
	const Fate fate = fateSince(before);
	if (fate == Fate::Replaced) {
		// The clip stayed in the previous file; its continuation (after a
		// split) is the open clip here.
		const LateTime late = lateTime(fate, answer.pressMs);
		const QString reason = otherSessionReason(answer.pressMs);
		if (const Marker *open = current.openClip()) {
			const int openId = open->id;
			if (late.known)
				closeClipWithAnswer(openId, late.ms, answer.note, answer.offsetMs, answer.late);
			else
				closeClip(openId, 0, TimeQuality::Unknown, answer.note, reason);
			reportLateAnswer(fate, openId, late.known);
			return;
		}
		Marker clip;
		clip.type = MarkerType::Clip;
		clip.start = {TimeQuality::Unknown, 0, QString(), reasonText(Reason::StartedInPreviousSession)};
		clip.end = late.known ? TimePoint{TimeQuality::Exact, late.ms, answer.note, QString()}
				      : TimePoint{TimeQuality::Unknown, 0, answer.note, reason};
		appendMarker(clip);
		reportLateAnswer(fate, current.nextId - 1, late.known);
		return;
	}

	Marker *clip = current.findMarker(answer.clipId);
	if (!clip)
		return;
	// Still open, or closed without a time meanwhile (the session ended, or
	// START came again): the answer knows better. Closed by the END hotkey:
	// its time stays, and the typed note still belongs to it.
	if (clip->open || clip->end.quality == TimeQuality::Unknown) {
		const qint64 t = fate == Fate::Ended   ? answer.pressMs
				 : stored.timeOnSave() ? timeBase.nowMs()
						       : answer.pressMs;
		closeClipWithAnswer(answer.clipId, t, answer.note, answer.offsetMs, answer.late);
	} else if (clip->end.note.isEmpty() && !answer.note.isEmpty()) {
		clip->end.note = answer.note;
		noteChanged(answer.clipId);
		commit();
	}
	if (fate == Fate::Ended)
		reportLateAnswer(fate, answer.clipId, true);
}

// The time of a popup's answer: that of the press, or of the Save when the
// time is taken then.
void MarkerSession::answerClipStart(const Watch &before, qint64 pressMs, const QString &note, qint64 offsetMs)
{
	const Fate fate = fateSince(before);
	const LateTime at = fate == Fate::Same ? LateTime{true, stored.timeOnSave() ? timeBase.nowMs() : pressMs}
					       : lateTime(fate, pressMs);
	TimePoint point;
	if (!at.known)
		point = {TimeQuality::Unknown, 0, note, otherSessionReason(pressMs)};
	else if (offsetMs <= 0)
		point = {TimeQuality::Exact, at.ms, note, QString()};
	else
		point = {TimeQuality::Estimated, std::max<qint64>(0, at.ms - offsetMs), note,
			 reasonText(Reason::AlreadyInProgress)};
	placeClipStart(point);
	if (fate != Fate::Same)
		reportLateAnswer(fate, current.nextId - 1, at.known);
}

void MarkerSession::answerMissingStart(const Watch &before, qint64 pressMs, const QString &note, qint64 offsetMs)
{
	const Fate fate = fateSince(before);
	const LateTime at = fate == Fate::Same ? LateTime{true, stored.timeOnSave() ? timeBase.nowMs() : pressMs}
					       : lateTime(fate, pressMs);
	Marker clip;
	clip.type = MarkerType::Clip;
	clip.start.reason = reasonText(Reason::StartNotPressed);
	if (offsetMs < 0 || !at.known) {
		clip.start.quality = TimeQuality::Unknown;
		clip.start.ms = 0;
	} else {
		clip.start.quality = TimeQuality::Estimated;
		clip.start.ms = std::max<qint64>(0, at.ms - offsetMs);
	}
	clip.end = at.known ? TimePoint{TimeQuality::Exact, at.ms, note, QString()}
			    : TimePoint{TimeQuality::Unknown, 0, note, otherSessionReason(pressMs)};
	appendMarker(clip);
	if (fate != Fate::Same)
		reportLateAnswer(fate, current.nextId - 1, at.known);
}

void MarkerSession::answerMark(const Watch &before, qint64 pressMs, const QString &note)
{
	const Fate fate = fateSince(before);
	if (fate == Fate::Same) {
		addMark(stored.timeOnSave() ? timeBase.nowMs() : pressMs, note);
		return;
	}
	const LateTime at = lateTime(fate, pressMs);
	Marker marker;
	marker.type = MarkerType::Mark;
	marker.start = at.known ? TimePoint{TimeQuality::Exact, at.ms, note, QString()}
				: TimePoint{TimeQuality::Unknown, 0, note, otherSessionReason(pressMs)};
	appendMarker(marker);
	reportLateAnswer(fate, current.nextId - 1, at.known);
}

} // namespace tallyhook
