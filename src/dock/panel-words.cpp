#include "dock/panel-words.hpp"
#include "host/module-text.hpp"
#include "model/time-text.hpp"

#include <QStringList>

namespace tallyhook {

QString markerName(MarkerType type, int number)
{
	return text(type == MarkerType::Mark ? "Tallyhook.Marker.Mark" : "Tallyhook.Marker.Clip").arg(number);
}

QString markerName(const MarkerName &name)
{
	return markerName(name.type, name.number);
}

QString issueWords(const QList<MarkerIssue> &issues)
{
	QStringList words;
	for (const MarkerIssue issue : issues) {
		switch (issue) {
		case MarkerIssue::NoStart:
			words << text("Tallyhook.Issue.NoStart");
			break;
		case MarkerIssue::NoEnd:
			words << text("Tallyhook.Issue.NoEnd");
			break;
		case MarkerIssue::Estimated:
			words << text("Tallyhook.Issue.Estimated");
			break;
		case MarkerIssue::NoNote:
			words << text("Tallyhook.Issue.NoNote");
			break;
		}
	}
	return words.join(text("Tallyhook.List.Separator"));
}

QString sessionMessageText(const SessionMessage &news)
{
	using Kind = SessionMessage::Kind;
	switch (news.kind) {
	case Kind::HotkeyClipStarted:
		return text("Tallyhook.Message.HotkeyClipStarted").arg(formatTime(news.at));
	case Kind::HotkeyClipEnded:
		return text("Tallyhook.Message.HotkeyClipEnded").arg(formatTime(news.at));
	case Kind::HotkeyMarkSaved:
		return text("Tallyhook.Message.HotkeyMarkSaved").arg(formatTime(news.at));
	case Kind::SavedInEndedSession:
		return text("Tallyhook.Message.SavedInEndedSession").arg(markerName(news.marker));
	case Kind::SavedInNewSession:
		return text("Tallyhook.Message.SavedInNewSession").arg(markerName(news.marker));
	case Kind::SavedInNewSessionUnknown:
		return text("Tallyhook.Message.SavedInNewSessionUnknown").arg(markerName(news.marker));
	case Kind::HandEditNotCopied:
		return text("Tallyhook.Message.HandEditNotCopied");
	case Kind::HandEditKept:
		return text("Tallyhook.Message.HandEditKept").arg(news.path);
	case Kind::NotesNotSaved:
		return text("Tallyhook.Message.NotesNotSaved");
	case Kind::CustomFolderUnusable:
		return text("Tallyhook.Message.CustomFolderUnusable").arg(news.path);
	case Kind::NotesMoved:
		return text("Tallyhook.Message.NotesMoved").arg(news.path);
	case Kind::RecordingSplit:
		return text("Tallyhook.Message.RecordingSplit").arg(news.path);
	case Kind::QuickNoteClipStarted:
		return text("Tallyhook.Message.QuickNoteClipStarted").arg(news.path, formatTime(news.at));
	case Kind::QuickNoteMarkSaved:
		return text("Tallyhook.Message.QuickNoteMarkSaved").arg(news.path, formatTime(news.at));
	}
	return QString();
}

QString sentences(const QStringList &lines)
{
	QString said;
	for (const QString &line : lines) {
		if (!said.isEmpty())
			said += QLatin1Char(' ');
		said += line;
		const QChar last = line.isEmpty() ? QChar() : line.back();
		if (last != QLatin1Char('.') && last != QLatin1Char('?') && last != QLatin1Char('!'))
			said += QLatin1Char('.');
	}
	return said;
}

} // namespace tallyhook
