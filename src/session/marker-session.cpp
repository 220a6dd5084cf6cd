/*
 * Connects the session to its notes writer, whose results come back through a callback, and lets
 * go of the recording output when the session is destroyed.
 */
#include "session/marker-session.hpp"
#include "notes/notes-writer.hpp"

#include <obs-frontend-api.h>

namespace tallyhook {

MarkerSession::MarkerSession(QObject *parent) : QObject(parent)
{
	writer = new NotesWriter(this);
	writer->onResult = [this](const NotesWriteResult &result) {
		notesWriteFinished(result);
	};
}

MarkerSession::~MarkerSession()
{
	detachRecordingOutput();
}

bool MarkerSession::recordingPaused() const
{
	return obs_frontend_recording_paused();
}

// For news that carries at most a path.
void MarkerSession::tell(SessionMessage::Kind kind, const QString &path)
{
	SessionMessage news{kind, {}, 0, path};
	emit message(news);
}

} // namespace tallyhook
