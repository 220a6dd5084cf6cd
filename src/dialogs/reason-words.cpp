#include "dialogs/reason-words.hpp"
#include "host/module-text.hpp"
#include "model/file-texts.hpp"

namespace tallyhook {

namespace {

const char *reasonKey(Reason reason)
{
	switch (reason) {
	case Reason::StartPressedAgain:
		return "Tallyhook.Reason.StartPressedAgain";
	case Reason::AlreadyInProgress:
		return "Tallyhook.Reason.AlreadyInProgress";
	case Reason::StartNotPressed:
		return "Tallyhook.Reason.StartNotPressed";
	case Reason::EndNotPressed:
		return "Tallyhook.Reason.EndNotPressed";
	case Reason::EndPressedLate:
		return "Tallyhook.Reason.EndPressedLate";
	case Reason::SessionEndedFirst:
		return "Tallyhook.Reason.SessionEndedFirst";
	case Reason::StartedInPreviousSession:
		return "Tallyhook.Reason.StartedInPreviousSession";
	case Reason::PressedInPreviousSession:
		return "Tallyhook.Reason.PressedInPreviousSession";
	case Reason::StreamStopped:
		return "Tallyhook.Reason.StreamStopped";
	case Reason::RecordingStarted:
		return "Tallyhook.Reason.RecordingStarted";
	case Reason::RecordingStopped:
		return "Tallyhook.Reason.RecordingStopped";
	case Reason::ObsClosed:
		return "Tallyhook.Reason.ObsClosed";
	case Reason::FileSplit:
		return "Tallyhook.Reason.FileSplit";
	case Reason::ContinuedFromPreviousFile:
		return "Tallyhook.Reason.ContinuedFromPreviousFile";
	case Reason::SceneChanged:
		return "Tallyhook.Reason.SceneChanged";
	case Reason::RecordingPaused:
		return "Tallyhook.Reason.RecordingPaused";
	case Reason::RecordingResumed:
		return "Tallyhook.Reason.RecordingResumed";
	}
	return nullptr;
}

} // namespace

QString reasonWords(const QString &fileReason)
{
	Reason reason;
	QString argument;
	if (!parseReason(fileReason, &reason, &argument))
		return fileReason;
	const QString words = text(reasonKey(reason));
	return words.contains(QLatin1String("%1")) ? words.arg(argument) : words;
}

} // namespace tallyhook
