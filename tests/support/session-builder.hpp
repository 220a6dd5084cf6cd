#pragma once

// Brings a session into the states the tests need the way the product's own
// callers do: the panel's popup answers and edits, hotkey presses and the
// host's events. The answers take the time given, and an edit then gives the
// marker the exact shape asked for. Each waits until the notes file holds
// the change, so that a test can look at it at once.

#include "session/marker-session.hpp"
#include "tests/fake-host/fake-host.hpp"

#include <QCoreApplication>

namespace tallyhook {

// The id of the marker made last.
inline int lastMarkerId(const MarkerSession &s)
{
	return s.session().markers.isEmpty() ? 0 : s.session().markers.last().id;
}

inline void settle(MarkerSession &s)
{
	s.flushNotes(10000);
}

// Gives the marker with that id the shape wanted, as the edit dialog would.
inline void reshape(MarkerSession &s, int id, Marker wanted)
{
	const Marker *stored = s.session().findMarker(id);
	if (!stored)
		return;
	wanted.id = id;
	wanted.open = stored->open;
	if (!(wanted == *stored))
		s.replaceMarker(s.watch(), id, stored->open, wanted);
	settle(s);
}

// A MARK at ms, as its popup saves it.
inline int addMark(MarkerSession &s, qint64 ms, const QString &note = QString())
{
	s.answerMark(s.watch(), ms, note);
	const int id = lastMarkerId(s);
	Marker mark = *s.session().findMarker(id);
	mark.start.ms = ms;
	reshape(s, id, mark);
	return id;
}

// START at ms: an open clip; one open before it is closed without an end.
inline int startClip(MarkerSession &s, qint64 ms, TimeQuality quality = TimeQuality::Exact,
		     const QString &note = QString(), const QString &reason = QString())
{
	s.answerClipStart(s.watch(), ms, note, 0);
	const int id = lastMarkerId(s);
	Marker clip = *s.session().findMarker(id);
	clip.start = {quality, ms, note, reason};
	reshape(s, id, clip);
	return id;
}

// Ends the clip: an open one as its END popup does, then to the shape given.
inline void closeClip(MarkerSession &s, int id, qint64 ms, TimeQuality quality = TimeQuality::Exact,
		      const QString &note = QString(), const QString &reason = QString())
{
	const Marker *clip = s.session().findMarker(id);
	if (!clip)
		return;
	if (clip->open)
		s.answerClipEnd(s.watch(), {id, ms, note, 0, MarkerSession::LateEnd::PressedLater});
	Marker closed = *s.session().findMarker(id);
	closed.end = {quality, ms, note, reason};
	reshape(s, id, closed);
}

// Any marker: a mark, an open clip or a closed one, with the times, notes
// and reasons it has. Its id is the session's next.
inline int addMarker(MarkerSession &s, const Marker &wanted)
{
	int id = 0;
	if (wanted.type == MarkerType::Mark) {
		id = addMark(s, wanted.start.ms, wanted.start.note);
	} else if (wanted.open) {
		id = startClip(s, wanted.start.ms, wanted.start.quality, wanted.start.note, wanted.start.reason);
	} else {
		// END without a START: a closed clip that leaves an open one open.
		s.answerMissingStart(s.watch(), wanted.end.ms, wanted.end.note, -1);
		id = lastMarkerId(s);
	}
	reshape(s, id, wanted);
	return id;
}

inline void removeAllMarkers(MarkerSession &s)
{
	while (!s.session().markers.isEmpty())
		s.removeMarker(s.watch(), s.session().markers.first().id);
	settle(s);
}

// The hotkeys, pressed now.
inline qint32 pressStart(MarkerSession &s)
{
	const qint32 id = s.hotkeyStart(s.clock().pressTime());
	settle(s);
	return id;
}
inline qint32 pressEnd(MarkerSession &s)
{
	const qint32 id = s.hotkeyEnd(s.clock().pressTime());
	settle(s);
	return id;
}
inline qint32 pressMark(MarkerSession &s)
{
	const qint32 id = s.hotkeyMark(s.clock().pressTime());
	settle(s);
	return id;
}

// OBS splits the recording at the given frame: the output raises
// "file_changed" on its own thread, and the session takes it on the UI thread.
inline void splitRecording(MarkerSession &s, obs_output_t *output, const QString &nextFile, qint32 frames)
{
	fake::setTotalFrames(output, frames);
	const QByteArray next = nextFile.toUtf8();
	fake::emitFileChanged(output, &next);
	QCoreApplication::sendPostedEvents(&s);
	settle(s);
}

} // namespace tallyhook
