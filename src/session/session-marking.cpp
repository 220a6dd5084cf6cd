#include "session/marker-session.hpp"
#include "model/file-texts.hpp"
#include "model/time-text.hpp"

namespace tallyhook {

void MarkerSession::startClip(qint64 ms, TimeQuality quality, const QString &note, const QString &reason)
{
	if (const Marker *open = current.openClip())
		closeClip(open->id, 0, TimeQuality::Unknown, QString(), reasonText(Reason::StartPressedAgain));

	Marker clip;
	clip.type = MarkerType::Clip;
	clip.open = true;
	clip.start = {quality, ms, note, reason};
	appendMarker(clip);
}

void MarkerSession::closeClip(int clipId, qint64 ms, TimeQuality quality, const QString &note, const QString &reason)
{
	Marker *clip = current.findMarker(clipId);
	if (!clip)
		return;
	clip->open = false;
	clip->end = {quality, ms, note, reason};
	noteChanged(clipId);
	commit();
}

void MarkerSession::addMark(qint64 ms, const QString &note)
{
	Marker mark;
	mark.type = MarkerType::Mark;
	mark.start = {TimeQuality::Exact, ms, note, QString()};
	appendMarker(mark);
}

// Gives the marker the next id, then commits.
void MarkerSession::appendMarker(Marker marker)
{
	marker.id = current.nextId++;
	current.markers.append(marker);
	noteAdded(marker.id);
	commit();
}

void MarkerSession::commit()
{
	applyChanges();
	writeNotesFile();
	emit markersChanged();
}

void MarkerSession::applyChanges()
{
	last = std::move(pending);
	pending = MarkerDelta();
	order.update(current, &last);
}

const std::vector<LabelledMarker> &MarkerSession::labelledMarkers() const
{
	return order.labelled(current);
}

// One press: a marker at the time of the press, and a line that says so.
qint32 MarkerSession::pressHotkey(SessionClock::PressTime at, SessionMessage::Kind done,
				  const std::function<qint32(qint64 t)> &mark, const QString &what)
{
	if (!current.active)
		return 0;
	const qint64 t = timeBase.timeOfPress(at);
	const qint32 id = mark(t);
	SessionMessage news{done, {}, t, what};
	emit message(news);
	return id;
}

qint32 MarkerSession::hotkeyStart(SessionClock::PressTime at, const QString &note)
{
	return pressHotkey(at, SessionMessage::Kind::HotkeyClipStarted, [&](qint64 t) {
		if (const Marker *open = current.openClip())
			closeClip(open->id, 0, TimeQuality::Unknown, QString(), reasonText(Reason::StartPressedAgain));
		const qint32 id = current.nextId;
		startClip(t, TimeQuality::Exact, note, QString());
		return id;
	});
}

qint32 MarkerSession::hotkeyEnd(SessionClock::PressTime at, const QString &note)
{
	return pressHotkey(at, SessionMessage::Kind::HotkeyClipEnded, [&](qint64 t) {
		if (const Marker *open = current.openClip()) {
			const qint32 id = open->id;
			closeClip(id, t, TimeQuality::Exact, note, QString());
			return id;
		}
		Marker clip;
		clip.type = MarkerType::Clip;
		clip.start = {TimeQuality::Unknown, 0, QString(), reasonText(Reason::StartNotPressed)};
		clip.end = {TimeQuality::Exact, t, note, QString()};
		const qint32 id = current.nextId;
		appendMarker(clip);
		return id;
	});
}

qint32 MarkerSession::hotkeyMark(SessionClock::PressTime at, const QString &note)
{
	return pressHotkey(at, SessionMessage::Kind::HotkeyMarkSaved, [&](qint64 t) {
		const qint32 id = current.nextId;
		addMark(t, note);
		return id;
	});
}

} // namespace tallyhook
