#include "bench/session-replay.hpp"
#include "session/marker-session.hpp"

namespace tallyhook {

void replaySession(MarkerSession &session, const Session &sample)
{
	for (const Marker &wanted : sample.markers) {
		if (wanted.type == MarkerType::Mark)
			session.answerMark(session.watch(), wanted.start.ms, wanted.start.note);
		else if (wanted.open)
			session.answerClipStart(session.watch(), wanted.start.ms, wanted.start.note, 0);
		else
			session.answerMissingStart(session.watch(), wanted.end.ms, wanted.end.note, -1);
		const Marker made = session.session().markers.last();
		Marker edited = wanted;
		edited.id = made.id;
		edited.open = made.open;
		if (!(edited == made))
			session.replaceMarker(session.watch(), made.id, made.open, edited);
	}
	session.setSessionNotes(session.watch(), sample.sessionNote, sample.closingNote);
}

} // namespace tallyhook
