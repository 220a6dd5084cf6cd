#pragma once

#include "model/marker.hpp"

#include <QString>
#include <QtGlobal>

namespace tallyhook {

// A marker as the user knows it: its type and its number among them ("Clip 3").
struct MarkerName {
	MarkerType type = MarkerType::Clip;
	int number = 0;
};

// What the session tells the user, as a kind and its arguments; the panel
// puts it into words.
struct SessionMessage {
	enum class Kind {
		HotkeyClipStarted,        // at
		HotkeyClipEnded,          // at
		HotkeyMarkSaved,          // at
		SavedInEndedSession,      // marker: a popup's answer after its session ended
		SavedInNewSession,        // marker: ... after another session took its place
		SavedInNewSessionUnknown, // marker: the same, with an unknown time
		HandEditNotCopied,        // the hand-edited file could not be copied aside
		HandEditKept,             // path: the copy of the hand-edited file
		NotesNotSaved,            // the notes file could not be written
		CustomFolderUnusable,     // path: the folder used instead
		NotesMoved,               // path: where the notes file is now
		RecordingSplit,           // path: the new file's name
		QuickNoteClipStarted,     // at, path: the quick note's text
		QuickNoteMarkSaved,       // at, path: the quick note's text
	};

	Kind kind;
	MarkerName marker;
	qint64 at = 0;
	QString path;
};

} // namespace tallyhook
