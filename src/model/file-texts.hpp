#pragma once

// The notes file's own words: why a time is not exact, and how a session
// ended. They are part of the file format and stay English in every language;
// the panel reads a reason back to show it in the user's own.

#include <QString>

namespace tallyhook {

enum class Reason {
	StartPressedAgain,         // START was pressed again before END
	AlreadyInProgress,         // already in progress when START was pressed
	StartNotPressed,           // START was not pressed
	EndNotPressed,             // End was not pressed
	EndPressedLate,            // END was pressed after the moment ended
	SessionEndedFirst,         // the session ended before END was pressed
	StartedInPreviousSession,  // started in the previous session
	PressedInPreviousSession,  // pressed at <time> in the previous session
	StreamStopped,             // stream stopped at <time> before END was pressed
	RecordingStarted,          // recording started before END was pressed
	RecordingStopped,          // recording stopped at <time> before END was pressed
	ObsClosed,                 // OBS closed at <time> before END was pressed
	FileSplit,                 // file split here - continues in <file>
	ContinuedFromPreviousFile, // continued from the previous file
	// The marks that come by themselves, which the user did not press:
	SceneChanged,     // automatic mark: scene changed
	RecordingPaused,  // automatic mark: recording paused
	RecordingResumed, // automatic mark: recording resumed after a pause of <time>
};

// The reason as the file has it; argument is the time or file it names.
QString reasonText(Reason reason, const QString &argument = QString());
// Which reason a file's text is, and its argument; false for one written by hand.
bool parseReason(const QString &text, Reason *reason, QString *argument);
// Whether a reason says that its mark came by itself (a scene change, a
// pause): such a mark asks for no note.
bool isAutomaticReason(const QString &text);

enum class EndLine {
	StreamStopped,    // Stream stopped at <time> (<date and time>)
	RecordingStarted, // Recording started. Notes continue in the recording's notes file.
	RecordingStopped, // Recording stopped at <time> (<date and time>)
	ObsClosed,        // OBS closed at <time>
	FileSplit,        // File split at <time>. Notes continue in the notes file for <file>.
};

QString endLineText(EndLine line, const QString &first = QString(), const QString &second = QString());

} // namespace tallyhook
