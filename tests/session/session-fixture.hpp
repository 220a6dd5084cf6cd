/*
 * Owns one MarkerSession, hands it to the host fixture and gathers the messages it sends. A test
 * drives the session through the inherited helpers, then reads `messages` or the short text that
 * lastMessage() builds with describe(). Declaring the fixture sets all of this up, and the session
 * ends with it.
 */
#pragma once

// The session on the fake host, without any widget. What it tells the user
// is kept in `messages`.

#include "model/time-text.hpp"
#include "tests/support/host-fixture.hpp"

#include <memory>

namespace tallyhook {

class SessionFixture : public HostFixture {
public:
	SessionFixture() : owned(std::make_unique<MarkerSession>())
	{
		// The host fixture gets a reference only; ownership stays in `owned`.
		test(*owned);
		QObject::connect(owned.get(), &MarkerSession::message,
				 [this](const SessionMessage &news) { messages << news; });
	}
	// The session goes first, while `messages`, which the connected lambda appends to, and the
	// host fixture still exist.
	~SessionFixture() { owned.reset(); }

	// The last message, as its kind and its argument: "RecordingSplit: b.mkv".
	QString lastMessage() const { return messages.isEmpty() ? QString() : describe(messages.last()); }

	static QString describe(const SessionMessage &news)
	{
		using Kind = SessionMessage::Kind;
		// Only the SavedIn... kinds use this label. Mark number 3 gives "SavedInEndedSession: Mark
		// 3".
		const QString marker = QStringLiteral("%1 %2")
					       .arg(news.marker.type == MarkerType::Mark ? "Mark" : "Clip")
					       .arg(news.marker.number);
		switch (news.kind) {
		case Kind::HotkeyClipStarted:
			return "HotkeyClipStarted: " + formatTime(news.at);
		case Kind::HotkeyClipEnded:
			return "HotkeyClipEnded: " + formatTime(news.at);
		case Kind::HotkeyMarkSaved:
			return "HotkeyMarkSaved: " + formatTime(news.at);
		case Kind::SavedInEndedSession:
			return "SavedInEndedSession: " + marker;
		case Kind::SavedInNewSession:
			return "SavedInNewSession: " + marker;
		case Kind::SavedInNewSessionUnknown:
			return "SavedInNewSessionUnknown: " + marker;
		case Kind::HandEditNotCopied:
			return "HandEditNotCopied";
		case Kind::HandEditKept:
			return "HandEditKept: " + news.path;
		case Kind::NotesNotSaved:
			return "NotesNotSaved";
		case Kind::CustomFolderUnusable:
			return "CustomFolderUnusable: " + news.path;
		case Kind::NotesMoved:
			return "NotesMoved: " + news.path;
		case Kind::RecordingSplit:
			return "RecordingSplit: " + news.path;
		case Kind::QuickNoteClipStarted:
			return "QuickNoteClipStarted: " + news.path + " " + formatTime(news.at);
		case Kind::QuickNoteMarkSaved:
			return "QuickNoteMarkSaved: " + news.path + " " + formatTime(news.at);
		}
		return QString();
	}

	// In order of arrival. Tests clear it before a step to see only what that step says.
	QList<SessionMessage> messages;

private:
	std::unique_ptr<MarkerSession> owned;
};

} // namespace tallyhook
