#include "model/file-texts.hpp"

namespace tallyhook {

namespace {

struct ReasonForm {
	Reason reason;
	const char *text; // %1 for its argument
};

const ReasonForm reasonForms[] = {
	{Reason::StartPressedAgain, "START was pressed again before END"},
	{Reason::AlreadyInProgress, "already in progress when START was pressed"},
	{Reason::StartNotPressed, "START was not pressed"},
	{Reason::EndNotPressed, "End was not pressed"},
	{Reason::EndPressedLate, "END was pressed after the moment ended"},
	{Reason::SessionEndedFirst, "the session ended before END was pressed"},
	{Reason::StartedInPreviousSession, "started in the previous session"},
	{Reason::PressedInPreviousSession, "pressed at %1 in the previous session"},
	{Reason::StreamStopped, "stream stopped at %1 before END was pressed"},
	{Reason::RecordingStarted, "recording started before END was pressed"},
	{Reason::RecordingStopped, "recording stopped at %1 before END was pressed"},
	{Reason::ObsClosed, "OBS closed at %1 before END was pressed"},
	{Reason::FileSplit, "file split here - continues in %1"},
	{Reason::ContinuedFromPreviousFile, "continued from the previous file"},
	{Reason::SceneChanged, "automatic mark: scene changed"},
	{Reason::RecordingPaused, "automatic mark: recording paused"},
	{Reason::RecordingResumed, "automatic mark: recording resumed after a pause of %1"},
};

} // namespace

QString reasonText(Reason reason, const QString &argument)
{
	for (const ReasonForm &form : reasonForms) {
		if (form.reason == reason) {
			const QString text = QString::fromLatin1(form.text);
			return text.contains(QLatin1String("%1")) ? text.arg(argument) : text;
		}
	}
	return QString();
}

bool parseReason(const QString &text, Reason *reason, QString *argument)
{
	for (const ReasonForm &form : reasonForms) {
		const QString pattern = QString::fromLatin1(form.text);
		const int slot = pattern.indexOf(QLatin1String("%1"));
		if (slot < 0) {
			if (text != pattern)
				continue;
			argument->clear();
		} else {
			const QString before = pattern.left(slot);
			const QString after = pattern.mid(slot + 2);
			if (text.size() <= before.size() + after.size() || !text.startsWith(before) ||
			    !text.endsWith(after))
				continue;
			*argument = text.mid(before.size(), text.size() - before.size() - after.size());
		}
		*reason = form.reason;
		return true;
	}
	return false;
}

bool isAutomaticReason(const QString &text)
{
	// Every automatic reason begins so; no other does.
	if (!text.startsWith(QLatin1String("automatic mark: ")))
		return false;
	Reason reason;
	QString argument;
	return parseReason(text, &reason, &argument) &&
	       (reason == Reason::SceneChanged || reason == Reason::RecordingPaused ||
		reason == Reason::RecordingResumed);
}

QString endLineText(EndLine line, const QString &first, const QString &second)
{
	switch (line) {
	case EndLine::StreamStopped:
		return QStringLiteral("Stream stopped at %1 (%2)").arg(first, second);
	case EndLine::RecordingStarted:
		return QStringLiteral("Recording started. Notes continue in the recording's notes file.");
	case EndLine::RecordingStopped:
		return QStringLiteral("Recording stopped at %1 (%2)").arg(first, second);
	case EndLine::ObsClosed:
		return QStringLiteral("OBS closed at %1").arg(first);
	case EndLine::FileSplit:
		return QStringLiteral("File split at %1. Notes continue in the notes file for %2.").arg(first, second);
	}
	return QString();
}

} // namespace tallyhook
