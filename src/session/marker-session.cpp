#include "session/marker-session.hpp"
#include "notes/notes-writer.hpp"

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

void MarkerSession::changeSession(const std::function<void(Session &)> &change)
{
	change(current);
	commit();
}

} // namespace tallyhook
