/*
 * Decides when and from which file each ended clip is cut, and keeps a status per marker for the
 * UI. Marker changes and explicit requests meet in queueCut(), which sends a job straight to the
 * queue, holds it until the recording stops, or holds it until a replay file is saved. Held jobs
 * are released by sessionEnded() and replaySaved(); cutDone() then retries the job or records its
 * final status. A generation number, raised at each session start, keeps late outcomes of an
 * earlier session out of the current statuses.
 */
#include "live-clips/live-clips.hpp"
#include "export/placed-markers.hpp"
#include "host/plugin-log.hpp"
#include "session/marker-session.hpp"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <obs-frontend-api.h>
#include <util/config-file.h>

#include <algorithm>

namespace tallyhook {

namespace {

// A cut that waits for END's frames looks again for this long at most while
// the recording goes on (OBS's muxer holds a cluster of a few seconds).
constexpr int max_tries = 120;

QString profileText(config_t *config, const char *section, const char *key)
{
	// The config call gives null for a key with no value, which becomes an empty string here.
	const char *value = config ? config_get_string(config, section, key) : nullptr;
	return value ? QString::fromUtf8(value) : QString();
}

// OBS's recording format ("mkv", "mp4", "hybrid_mp4", "fragmented_mov", ...).
QString profileRecordingFormat()
{
	config_t *config = obs_frontend_get_profile_config();
	const bool advanced =
		profileText(config, "Output", "Mode").compare(QStringLiteral("Advanced"), Qt::CaseInsensitive) == 0;
	const char *section = advanced ? "AdvOut" : "SimpleOutput";
	QString format = profileText(config, section, "RecFormat2");
	// Profiles without the newer key still carry the format in the older one.
	if (format.isEmpty())
		format = profileText(config, section, "RecFormat");
	return format;
}

// The session's clip as Export > Clip files would cut it (its name, its
// title, the marks inside it as chapters), from the display order kept up to
// date: no sort and no plan of the whole session on the UI thread. False when
// it has no place (a time unknown, shorter than a frame).
bool planOneClip(const std::vector<LabelledMarker> &ordered, int markerId, const QString &baseName,
		 const QString &suffix, ClipCut *cut)
{
	const auto found = std::find_if(ordered.begin(), ordered.end(), [markerId](const LabelledMarker &shown) {
		return shown.marker->id == markerId;
	});
	if (found == ordered.end())
		return false;
	const Marker &clip = *found->marker;
	if (clip.type != MarkerType::Clip || clip.open || clip.start.quality == TimeQuality::Unknown ||
	    clip.end.quality == TimeQuality::Unknown || clip.end.ms <= clip.start.ms)
		return false;
	const bool estimated =
		clip.start.quality == TimeQuality::Estimated || clip.end.quality == TimeQuality::Estimated;
	// Built by hand rather than through placedMarkers(), so that the label and title come from the
	// same code as the exports without placing every marker.
	const PlacedMarker placed{&clip, found->label(), clip.start.ms, clip.end.ms, estimated};
	*cut = {placed.label,
		clip.start.ms,
		clip.end.ms,
		estimated,
		clipFileName(baseName, placed.label, clip.noteText(), suffix),
		placed.title(),
		{}};
	// The range is half open: in a clip from 60,000 to 90,000 ms, a mark at 60,000 becomes a
	// chapter and one at 90,000 does not. Chapter times stay in session time, like the cut's own
	// start and end.
	for (const LabelledMarker &shown : ordered) {
		const Marker &mark = *shown.marker;
		if (mark.type != MarkerType::Mark || mark.start.quality == TimeQuality::Unknown ||
		    mark.start.ms < clip.start.ms || mark.start.ms >= clip.end.ms)
			continue;
		const PlacedMarker inside{&mark, shown.label(), mark.start.ms, mark.start.ms,
					  mark.start.quality == TimeQuality::Estimated};
		cut->chapters.append({mark.start.ms, inside.title()});
	}
	return true;
}

// "<base> clips" beside the notes file, where Export > Clip files puts them.
QString clipsFolder(const Session &session, const QString &mediaPath, const QString &baseName)
{
	const QString folder = session.notesPath.isEmpty() ? QFileInfo(mediaPath).absolutePath()
							   : QFileInfo(session.notesPath).absolutePath();
	return QDir(folder).filePath(baseName + QStringLiteral(" clips"));
}

} // namespace

LiveClips::LiveClips(MarkerSession &session, QObject *parent) : QObject(parent), markers(session)
{
	connect(&markers, &MarkerSession::sessionStarted, this, &LiveClips::sessionStarted);
	connect(&markers, &MarkerSession::markersChanged, this, &LiveClips::markersChanged);
	connect(&markers, &MarkerSession::sessionEnded, this, &LiveClips::sessionEnded);
	connect(&queue, &ClipCutQueue::cutDone, this, &LiveClips::cutDone);
	// A session that began before this object existed sent its signal to nobody here, so it is
	// taken up by hand.
	if (markers.session().active)
		sessionStarted();
}

LiveClips::~LiveClips()
{
	// Disconnected first, so that no marker change can queue a new cut while this object is being
	// torn down.
	markers.disconnect(this);
	stop();
}

bool LiveClips::cutWhileRecording(const QString &recordingPath)
{
	// A plain MP4 or MOV gets its index only when the file is closed, so it cannot be read before
	// the stop. Other containers are taken as readable while they grow.
	const QString suffix = QFileInfo(recordingPath).suffix().toLower();
	if (suffix != QLatin1String("mp4") && suffix != QLatin1String("mov") && suffix != QLatin1String("m4v"))
		return true;
	// A Hybrid or fragmented MP4/MOV is written fragment by fragment.
	const QString format = profileRecordingFormat();
	return format.contains(QLatin1String("hybrid")) || format.contains(QLatin1String("fragmented"));
}

const ClipFileStatus *LiveClips::status(int markerId) const
{
	const auto found = statuses.constFind(markerId);
	return found == statuses.constEnd() ? nullptr : &found.value();
}

void LiveClips::sessionStarted()
{
	// Jobs still held or running carry the old number and no longer touch the statuses.
	++generation;
	// The ids are copied and the map emptied before the signals go out, so a listener that asks
	// status() already gets null.
	const QList<int> shown = statuses.keys();
	statuses.clear();
	sizes.clear();
	for (const int id : shown)
		emit statusChanged(id);
	const Session &session = markers.session();
	const Marker *open = session.openClip();
	openClipId = open ? open->id : 0;
	stillWritten.reset();
	// Each recording has a flag of its own: jobs of an earlier one keep their copy of the old
	// pointer and are not made to look unfinished by this one.
	if (session.active && session.kind == SessionKind::Recording)
		stillWritten = std::make_shared<std::atomic<bool>>(true);
}

qint64 LiveClips::recordingSize() const
{
	const Session &session = markers.session();
	if (!session.active || session.kind != SessionKind::Recording || session.recordingPath.isEmpty())
		return -1;
	const QFileInfo file(session.recordingPath);
	return file.exists() ? file.size() : -1;
}

void LiveClips::markersChanged()
{
	const Session &session = markers.session();
	const MarkerDelta &change = markers.lastChange();
	std::vector<int> ended;
	// The clip that was open, now closed; or one made closed at once (END
	// without an open clip, told when it started).
	if (openClipId != 0) {
		// This runs before the added markers are looked at: when one change closes clip 3 and
		// opens clip 4, clip 3 is noted as ended before openClipId becomes 4. A clip that was
		// removed, or is no longer a clip, is forgotten without being cut.
		const Marker *was = session.findMarker(openClipId);
		if (!was || !was->open) {
			if (was && was->type == MarkerType::Clip)
				ended.push_back(openClipId);
			openClipId = 0;
		}
	}
	for (const qint32 id : change.added) {
		const Marker *marker = session.findMarker(id);
		if (!marker || marker->type != MarkerType::Clip)
			continue;
		if (marker->open) {
			openClipId = id;
			sizes[id].atStart = recordingSize();
		} else {
			ended.push_back(id);
		}
	}
	// The sizes are taken even when automatic cutting is off, because a later request by hand uses
	// them too. They must be read now, while the file is about as long as it was at END.
	for (const int id : ended)
		sizes[id].atEnd = recordingSize();
	// A clip whose END was taken back is open again, and is followed so that its next END is
	// noticed.
	for (const qint32 id : change.changed) {
		const Marker *marker = session.findMarker(id);
		if (marker && marker->type == MarkerType::Clip && marker->open)
			openClipId = id;
	}
	for (const qint32 id : change.removed) {
		if (statuses.remove(id) > 0)
			emit statusChanged(id);
	}
	if (!markers.settings().cutClipsWhenTheyEnd())
		return;
	for (const int id : ended)
		emit asked(id, queueCut(id, true));
}

LiveClips::Ask LiveClips::cut(int markerId)
{
	const Ask answer = queueCut(markerId, true);
	emit asked(markerId, answer);
	return answer;
}

int LiveClips::cutEveryEndedClip()
{
	// Counts the clips accepted for cutting. Only clips with no status or a failed one are asked
	// for, so calling this twice does not cut a written clip again.
	int count = 0;
	for (const LabelledMarker &shown : markers.labelledMarkers()) {
		const Marker &marker = *shown.marker;
		if (marker.type != MarkerType::Clip || marker.open)
			continue;
		const ClipFileStatus *known = status(marker.id);
		if (known && known->state != ClipFileState::Failed)
			continue;
		const Ask answer = queueCut(marker.id, true);
		if (answer == Ask::Queued || answer == Ask::AfterStop || answer == Ask::FromReplay)
			++count;
		emit asked(marker.id, answer);
	}
	return count;
}

LiveClips::Ask LiveClips::queueCut(int markerId, bool replayIfStreaming)
{
	const Session &session = markers.session();
	const Marker *marker = session.findMarker(markerId);
	if (!marker)
		return Ask::UnknownMarker;
	if (marker->type != MarkerType::Clip)
		return Ask::NotAClip;
	if (marker->open)
		return Ask::Open;
	if (marker->start.quality == TimeQuality::Unknown || marker->end.quality == TimeQuality::Unknown)
		return Ask::NoTimes;
	// Only a clip already on its way is turned down; one that was written or has failed may be cut
	// anew.
	if (const ClipFileStatus *known = status(markerId)) {
		if (known->state == ClipFileState::Waiting || known->state == ClipFileState::Cutting)
			return Ask::Again;
	}
	const QString label = session.markerLabel(*marker);
	ClipFileStatus waiting;
	waiting.label = label;

	const bool recorded = session.kind == SessionKind::Recording && !session.recordingPath.isEmpty();
	if (!recorded) {
		if (!replayIfStreaming || !session.active || !obs_frontend_replay_buffer_active()) {
			waiting.state = ClipFileState::Failed;
			waiting.hold = ClipFileHold::NothingToCut;
			setStatus(markerId, waiting);
			emit clipFailed(markerId, label, englishClipFileReason(waiting));
			return Ask::NothingToCut;
		}
		// A worked case: clip A ends at 50,000 ms with no save pending, so it is stamped 50,000
		// and a save is asked for. Clip B ends at 50,400 before that file arrives and gets -1.
		// When the file comes, replaySaved() cuts A from it, stamps B with the time of that moment
		// and asks for a second save.
		Job job{markerId, generation, {}, 0};
		// A save already asked for may have been cut off before this END:
		// this clip waits for a save of its own (savedAtMs -1 until asked).
		if (!replaySaveAsked) {
			job.cut.replay = {true, markers.clock().nowMs()};
			replaySaveAsked = true;
			obs_frontend_replay_buffer_save();
		} else {
			job.cut.replay = {true, -1};
		}
		replayWaiting.push_back(job);
		waiting.state = ClipFileState::Waiting;
		waiting.hold = ClipFileHold::ReplaySave;
		setStatus(markerId, waiting);
		return Ask::FromReplay;
	}

	Job job{markerId, generation, {}, 0};
	const QFileInfo recording(session.recordingPath);
	ClipCut cut;
	if (!planOneClip(markers.labelledMarkers(), markerId, recording.completeBaseName(), recording.suffix(), &cut))
		return Ask::NoTimes;
	job.cut.plan.recordingPath = session.recordingPath;
	job.cut.plan.folder = clipsFolder(session, session.recordingPath, recording.completeBaseName());
	job.cut.plan.cuts = {cut};
	// The job is complete except for the flag and the sizes; left at their defaults, they mean a
	// finished file, which it will be when sessionEnded() pushes it.
	if (session.active && !cutWhileRecording(session.recordingPath)) {
		afterStop.push_back(job);
		waiting.state = ClipFileState::Waiting;
		waiting.hold = ClipFileHold::AfterStop;
		setStatus(markerId, waiting);
		return Ask::AfterStop;
	}
	if (session.active) {
		// The pointer is shared, not its value, so a job waiting in the queue or for a retry sees
		// the stop as soon as sessionEnded() stores it.
		job.cut.stillWritten = stillWritten;
		const Sizes known = sizes.value(markerId);
		job.cut.sizeAtStart = known.atStart;
		job.cut.sizeAtEnd = known.atEnd;
	}
	push(job);
	return Ask::Queued;
}

void LiveClips::push(Job job)
{
	if (stopped)
		return;
	// Every try gets a new ticket, while the timer starts only at the first, so the logged time
	// spans all tries. Time spent waiting for the stop or for a replay save is not in it.
	job.cut.ticket = nextTicket++;
	if (!job.queuedFor.isValid())
		job.queuedFor.start();
	// A job of an earlier session is still cut, but without showing in the current statuses.
	if (job.generation == generation) {
		ClipFileStatus cutting;
		cutting.state = ClipFileState::Cutting;
		cutting.label = job.cut.plan.cuts.isEmpty() ? QString() : job.cut.plan.cuts.first().label;
		setStatus(job.markerId, cutting);
	}
	running.insert(job.cut.ticket, job);
	queue.push(job.cut);
}

void LiveClips::sessionEnded()
{
	// The recording is finished: a cut that waits for it is final now.
	if (stillWritten)
		stillWritten->store(false);
	// Only this object's reference goes; the jobs hold theirs and now read false.
	stillWritten.reset();
	std::vector<Job> waiting;
	// Emptied before the loop, since push() emits signals whose listeners may ask for another cut
	// and so add to the list.
	waiting.swap(afterStop);
	for (Job &job : waiting)
		push(job);
}

void LiveClips::replaySaved()
{
	// Cleared first, so that the next clip to end can ask for a save again.
	replaySaveAsked = false;
	QString replayPath;
	if (char *path = obs_frontend_get_last_replay()) {
		replayPath = QString::fromUtf8(path);
		bfree(path);
	}
	std::vector<Job> saved;
	std::vector<Job> later;
	// Jobs with a stamp asked for the save that has now arrived; those at -1 ended after it was
	// asked for and stay behind.
	for (Job &job : replayWaiting)
		(job.cut.replay.savedAtMs >= 0 ? saved : later).push_back(job);
	replayWaiting = later;

	const Session &session = markers.session();
	for (Job &job : saved) {
		// Planning below reads the current session, where an old job's marker id would mean
		// something else, so such a job is dropped.
		if (job.generation != generation)
			continue;
		const Marker *marker = session.findMarker(job.markerId);
		if (!marker)
			continue;
		if (replayPath.isEmpty() || !QFileInfo(replayPath).isFile()) {
			fail(job.markerId, ClipFileHold::ReplayMissing);
			continue;
		}
		// The clips of a stream go where a recording's would: a folder
		// named after the session beside its notes file.
		QString base = QFileInfo(session.notesPath).completeBaseName();
		const QString notesSuffix = QStringLiteral(" time notes");
		// Notes named "Evening time notes.txt" give the base "Evening" and thus the folder
		// "Evening clips".
		if (base.endsWith(notesSuffix))
			base.chop(notesSuffix.size());
		ClipCut cut;
		// Planned only now because the suffix comes from the replay file; changes made to the
		// marker while it waited are therefore included.
		if (!planOneClip(markers.labelledMarkers(), job.markerId, base, QFileInfo(replayPath).suffix(), &cut)) {
			fail(job.markerId, ClipFileHold::ReplayMissing);
			continue;
		}
		job.cut.plan.recordingPath = replayPath;
		job.cut.plan.folder = clipsFolder(session, replayPath, base);
		job.cut.plan.cuts = {cut};
		push(job);
	}
	// Clips that ended after the save was asked for get a save of their own.
	if (!replayWaiting.empty() && obs_frontend_replay_buffer_active()) {
		const qint64 now = markers.clock().nowMs();
		// One save serves all the clips still waiting, so they share one stamp.
		for (Job &job : replayWaiting)
			job.cut.replay.savedAtMs = now;
		replaySaveAsked = true;
		obs_frontend_replay_buffer_save();
	}
	failUnsavedClips();
}

// Clips waiting for a save not yet asked for get none once the replay buffer
// is off.
void LiveClips::failUnsavedClips()
{
	if (obs_frontend_replay_buffer_active())
		return;
	std::vector<Job> waiting;
	waiting.swap(replayWaiting);
	for (const Job &job : waiting) {
		// A save asked for before the buffer went off may still deliver its file, so these jobs
		// stay for replaySaved().
		if (job.cut.replay.savedAtMs >= 0) {
			replayWaiting.push_back(job);
			continue;
		}
		if (job.generation == generation)
			fail(job.markerId, ClipFileHold::NothingToCut);
	}
}

void LiveClips::fail(int markerId, ClipFileHold hold)
{
	ClipFileStatus failed;
	failed.state = ClipFileState::Failed;
	failed.hold = hold;
	if (const Marker *marker = markers.session().findMarker(markerId))
		failed.label = markers.session().markerLabel(*marker);
	// The status is set before the signal, so a listener of clipFailed that calls status() reads
	// the failure.
	setStatus(markerId, failed);
	emit clipFailed(markerId, failed.label, englishClipFileReason(failed));
}

void LiveClips::cutDone(const CutOutcome &outcome)
{
	const auto found = running.find(outcome.ticket);
	if (found == running.end())
		return;
	Job job = found.value();
	// The old ticket is finished either way; a retry goes back in under a new one through push().
	running.erase(found);
	// The counter rises only for an outcome that must wait. With a limit of 120, the 120th such
	// outcome is no longer retried and falls through to the failure below.
	if (outcome.mustWait && ++job.tries < max_tries && !stopped) {
		if (job.tries == 1 && !job.cut.plan.cuts.isEmpty())
			tallyhook_log(LOG_INFO, "%s waits for the recording to hold its END",
				      job.cut.plan.cuts.first().label.toUtf8().constData());
		// With this object as the timer's context, a retry still pending when the object is
		// destroyed never runs.
		QTimer::singleShot(retryMs, this, [this, job] {
			// The recording may have stopped meanwhile: then this cut is final.
			push(job);
		});
		return;
	}
	ClipFileStatus done;
	done.label = job.cut.plan.cuts.isEmpty() ? QString() : job.cut.plan.cuts.first().label;
	done.result = outcome.result;
	done.replayLateMs = outcome.replayLateMs;
	done.replayHeldMs = outcome.replayHeldMs;
	if (outcome.replayTooOld)
		done.hold = ClipFileHold::ReplayTooOld;
	// A result without a failure is not enough: a cut given up while waiting, or one past the
	// recording's end, has no file and must count as failed.
	if (!outcome.replayTooOld && outcome.result.ok() && !outcome.result.written.isEmpty()) {
		done.state = ClipFileState::Written;
		done.path = outcome.result.written.first().path;
	} else {
		done.state = ClipFileState::Failed;
	}
	// Only the status depends on the session; the log line and the signals below go out for
	// earlier sessions as well.
	if (job.generation == generation)
		setStatus(job.markerId, done);
	const qint64 tookMs = job.queuedFor.elapsed();
	if (done.state == ClipFileState::Written) {
		tallyhook_log(LOG_INFO, "Clip file written: %s (%lld ms after it was queued, %d tries)",
			      done.path.toUtf8().constData(), static_cast<long long>(tookMs), job.tries + 1);
		emit clipWritten(job.markerId, done.label, done.path);
	} else {
		const QString reason = englishClipFileReason(done);
		tallyhook_log(LOG_WARNING, "%s got no clip file (%lld ms after it was queued, %d tries): %s",
			      done.label.toUtf8().constData(), static_cast<long long>(tookMs), job.tries + 1,
			      reason.toUtf8().constData());
		emit clipFailed(job.markerId, done.label, reason);
	}
}

void LiveClips::setStatus(int markerId, ClipFileStatus status)
{
	statuses.insert(markerId, std::move(status));
	emit statusChanged(markerId);
}

// Takes only the replay buffer's events and OBS's exit; the start and end of a recording arrive
// through the marker session's signals.
void LiveClips::handleFrontendEvent(int event)
{
	if (event == OBS_FRONTEND_EVENT_REPLAY_BUFFER_SAVED)
		replaySaved();
	else if (event == OBS_FRONTEND_EVENT_REPLAY_BUFFER_STOPPED)
		failUnsavedClips();
	else if (event == OBS_FRONTEND_EVENT_EXIT)
		stop();
}

void LiveClips::stop()
{
	// Never cleared again: push() drops jobs from here on, and cutDone() starts no more retries.
	stopped = true;
	queue.stop();
}

QString englishClipFileReason(const ClipFileStatus &status)
{
	// A hold that explains the failure wins over the cut's own report. The two waiting holds
	// explain none and fall through to the report.
	switch (status.hold) {
	case ClipFileHold::NothingToCut:
		return QStringLiteral("Nothing is recorded and the replay buffer is off, so there is nothing to cut %1 "
				      "from: start a recording, or the replay buffer, before the clip")
			.arg(status.label);
	case ClipFileHold::ReplayTooOld:
		return QStringLiteral("%1 is older than what the replay buffer holds (the last %2 s)")
			.arg(status.label)
			.arg(status.replayHeldMs / 1000);
	// Whole seconds, rounded down: 19,960 ms held reads as "the last 19 s".
	case ClipFileHold::ReplayMissing:
		return QStringLiteral("OBS saved no replay file to cut %1 from").arg(status.label);
	case ClipFileHold::AfterStop:
	case ClipFileHold::ReplaySave:
	case ClipFileHold::None:
		break;
	}
	QStringList lines = englishClipFilesReport(status.result);
	// The report can be empty when the cut ended with neither a file nor a failure, and the user
	// still needs a sentence.
	if (lines.isEmpty())
		lines.append(QStringLiteral("%1 was not cut").arg(status.label));
	return lines.join(QStringLiteral("; "));
}

} // namespace tallyhook
