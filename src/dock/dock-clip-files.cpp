// "Clip files" in the Export menu: every placeable clip cut out of the
// recording, without re-encoding, into a folder beside the notes file. The
// cut runs on a thread of its own; the panel shows how far it has come and
// offers Cancel.

#include "clips/clip-files-job.hpp"
#include "dock/clip-files-row.hpp"
#include "dock/clip-words.hpp"
#include "dock/export-words.hpp"
#include "dock/marker-dock.hpp"
#include "dock/panel-words.hpp"
#include "host/module-text.hpp"
#include "live-clips/live-clips.hpp"

#include <QAction>
#include <QPushButton>

namespace tallyhook {

void MarkerDock::buildClipFiles()
{
	clipFilesRow = new ClipFilesRow(*clipFilesJob, this);
	clipFilesRow->setObjectName(QStringLiteral("clipFilesRow"));
	connect(clipFilesJob, &ClipFilesJob::finished, this, &MarkerDock::clipFilesFinished);
}

void MarkerDock::refreshClipFilesAction()
{
	// One cut of the whole session at a time; while the recording goes on,
	// each clip that has ended is queued on its own.
	const Session &session = markers->session();
	clipFilesAction->setEnabled(!session.recordingPath.isEmpty() && !clipFilesJob->running());
}

void MarkerDock::cutClipFiles()
{
	if (clipFilesJob->running())
		return;
	if (markers->session().active) {
		const int queued = liveClips->cutEveryEndedClip();
		showMessage(queued > 0 ? text("Tallyhook.ClipFile.CuttingWhileRecording").arg(queued)
				       : text("Tallyhook.ClipFile.NothingNew"));
		return;
	}
	const ClipPlan plan = planClipFiles(markers->session());
	if (!plan.ok()) {
		QStringList said{text("Tallyhook.ClipFiles.Failed").arg(exportFailureWords(plan.failure))};
		if (!plan.leftOut.isEmpty())
			said.append(leftOutWords(plan.leftOut));
		showMessage(sentences(said));
		return;
	}
	clipFilesFolder = plan.folder;
	clipFilesJob->start(plan);
	clipFilesRow->start();
	refreshClipFilesAction();
}

void MarkerDock::clipFilesFinished(const ClipFilesResult &result)
{
	clipFilesRow->stop();
	refreshClipFilesAction();
	showMessage(sentences(clipFilesWords(result, clipFilesFolder)));
}

} // namespace tallyhook
