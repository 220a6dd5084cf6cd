#pragma once

#include "model/session.hpp"

#include <QByteArray>
#include <QString>

namespace tallyhook {

// Why a notes file could not be read, and where.
struct NotesReadError {
	int line = 0; // 1-based; 0 when the problem is not tied to a line
	QString message;

	// "line 12: ..." or the message alone
	QString text() const;
};

// Reads the text of a notes file back into a session: the inverse of
// Session::documentText. It also takes files edited by hand where their
// meaning stays clear: other line endings, blank lines added or removed,
// white space at line ends, a byte order mark, time lines spaced
// differently. Markers get ids in file order; times have whole seconds, as
// the file shows them. On failure *session is left untouched.
bool readNotesText(const QByteArray &bytes, Session *session, NotesReadError *error);

} // namespace tallyhook
