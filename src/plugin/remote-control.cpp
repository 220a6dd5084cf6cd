#include "plugin/remote-control.hpp"

#include "host/plugin-log.hpp"
#include "model/time-text.hpp"
#include "live-clips/live-clips.hpp"
#include "remote/clip-requests.hpp"
#include "remote/marker-changes.hpp"
#include "remote/marker-json.hpp"
#include "remote/marker-requests.hpp"
#include "session/marker-session.hpp"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <obs-frontend-api.h>
#include <obs.hpp>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace tallyhook {

namespace {

const char vendor_name[] = "tallyhook";
// How long a request waits for the UI thread before it gives up; a request
// that gives up changes nothing.
constexpr auto ui_wait = std::chrono::seconds(5);
// OBS 30.2 and newer put chapters into Hybrid MP4 recordings.
constexpr bool chapters_supported = LIBOBS_API_VER >= MAKE_SEMANTIC_VERSION(30, 2, 0);
// How far a marker's time may lie behind the recording for its chapter.
constexpr qint64 chapter_slack_ms = 2000;
// How long the events of a request's change wait after its answer is made.
constexpr auto answer_grace = std::chrono::milliseconds(10);

QJsonObject requestJson(obs_data_t *request)
{
	const char *text = request ? obs_data_get_json(request) : nullptr;
	const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text ? text : "{}"));
	return document.object();
}

OBSDataAutoRelease dataFromJson(const QJsonObject &json)
{
	return obs_data_create_from_json(QJsonDocument(json).toJson(QJsonDocument::Compact).constData());
}

void answer(obs_data_t *response, const QJsonObject &json)
{
	if (OBSDataAutoRelease data = dataFromJson(json))
		obs_data_apply(response, data);
}

// One request's trip to the UI thread. Whichever side comes second sees the
// other's mark: a late UI call after the wait gave up does nothing.
struct UiCall {
	std::mutex mutex;
	std::condition_variable done;
	bool finished = false;
	bool abandoned = false;
	QJsonObject result;
};

// Queued to the session itself: a call still waiting when the session goes
// is dropped with it, and the request gives up after its wait.
QJsonObject onUiThread(MarkerSession &session, std::function<QJsonObject(MarkerSession &)> work)
{
	auto call = std::make_shared<UiCall>();
	MarkerSession *target = &session;
	QMetaObject::invokeMethod(
		target,
		[call, work, target] {
			std::lock_guard<std::mutex> lock(call->mutex);
			if (call->abandoned)
				return;
			call->result = work(*target);
			call->finished = true;
			call->done.notify_all();
		},
		Qt::QueuedConnection);

	std::unique_lock<std::mutex> lock(call->mutex);
	if (!call->done.wait_for(lock, ui_wait, [&] { return call->finished; })) {
		call->abandoned = true;
		return errorAnswer(QString(), QStringLiteral("OBS was busy and did not take the request in time; "
							     "nothing was changed."));
	}
	return call->result;
}

QJsonObject noSession()
{
	return errorAnswer(QString(),
			   QStringLiteral("No recording or stream is running, so there is no session to mark."));
}

// A request's quick note, found by its exact text: its text becomes the
// note, and its kind the type when the request gave none.
bool takeQuickNote(const QuickNotes &notes, const AddMarkerRequest &request, RemoteMarkType *type, QString *note)
{
	const int index = notes.indexOf(request.quickNote);
	if (index < 0)
		return false;
	*note = notes.at(index).text;
	if (!request.hasType)
		*type = notes.at(index).kind == QuickNoteKind::Start ? RemoteMarkType::Start : RemoteMarkType::Mark;
	return true;
}

// The worker threads of obs-websocket call these.

void addMarkerRequest(obs_data_t *request, obs_data_t *response, void *priv)
{
	MarkerSession &session = static_cast<RemoteControl *>(priv)->session;
	AddMarkerRequest parsed;
	QJsonObject error;
	if (!parseAddMarker(requestJson(request), &parsed, &error)) {
		answer(response, error);
		return;
	}
	// Timed now, as a hotkey press is: the UI thread may be busy for a while.
	const SessionClock::PressTime at = session.clock().pressTime();
	RemoteControl *remote = static_cast<RemoteControl *>(priv);
	auto release = std::make_shared<std::function<void()>>();
	answer(response, onUiThread(session, [parsed, at, remote, release](MarkerSession &markers) {
		       // The events of this change wait for the answer: sent
		       // before it, they would hold it back (see holdEvents).
		       *release = remote->holdEvents();
		       RemoteMarkType type = parsed.type;
		       QString note = parsed.note;
		       if (parsed.hasQuickNote && !takeQuickNote(markers.quickNotes(), parsed, &type, &note))
			       return errorAnswer(
				       QStringLiteral("quickNote"),
				       QStringLiteral("No quick note has this text: ask GetQuickNotes for them"));
		       if (!markers.session().active)
			       return noSession();
		       qint32 id = 0;
		       switch (type) {
		       case RemoteMarkType::Start:
			       id = markers.hotkeyStart(at, note);
			       break;
		       case RemoteMarkType::End:
			       id = markers.hotkeyEnd(at, note);
			       break;
		       case RemoteMarkType::Mark:
			       id = markers.hotkeyMark(at, note);
			       break;
		       }
		       const Marker *marker = markers.session().findMarker(id);
		       if (!marker)
			       return noSession();
		       const QString label = markers.session().markerLabel(*marker);
		       const TimePoint &point = type == RemoteMarkType::End ? marker->end : marker->start;
		       QJsonObject json;
		       json[QStringLiteral("label")] = label;
		       json[QStringLiteral("time")] = timePointText(point);
		       json[QStringLiteral("marker")] = markerJson(*marker, label);
		       return okAnswer(json);
	       }));
	// The answer is filled in: the events may follow it.
	if (*release)
		QMetaObject::invokeMethod(&session, *release, Qt::QueuedConnection);
}

// A copy of the session, taken on the UI thread. It shares the marker list,
// so the answers of a long session are made here, off the UI thread.
bool sessionSnapshot(MarkerSession &session, Session *out, QJsonObject *error)
{
	auto snapshot = std::make_shared<Session>();
	const QJsonObject taken = onUiThread(session, [snapshot](MarkerSession &markers) {
		*snapshot = markers.session();
		return okAnswer(QJsonObject());
	});
	if (!taken.value(QStringLiteral("ok")).toBool()) {
		*error = taken;
		return false;
	}
	*out = *snapshot;
	return true;
}

void getSessionRequest(obs_data_t *, obs_data_t *response, void *priv)
{
	Session session;
	QJsonObject error;
	answer(response, sessionSnapshot(static_cast<RemoteControl *>(priv)->session, &session, &error)
				 ? okAnswer(sessionJson(session))
				 : error);
}

void getQuickNotesRequest(obs_data_t *, obs_data_t *response, void *priv)
{
	answer(response, onUiThread(static_cast<RemoteControl *>(priv)->session, [](MarkerSession &markers) {
		       QJsonObject json;
		       json[QStringLiteral("quickNotes")] = quickNotesJson(markers.quickNotes());
		       return okAnswer(json);
	       }));
}

void getNotesTextRequest(obs_data_t *, obs_data_t *response, void *priv)
{
	Session session;
	QJsonObject error;
	if (!sessionSnapshot(static_cast<RemoteControl *>(priv)->session, &session, &error)) {
		answer(response, error);
		return;
	}
	QJsonObject json;
	json[QStringLiteral("active")] = session.active;
	json[QStringLiteral("notesPath")] = session.notesPath;
	// Before the first session there is no document to show.
	json[QStringLiteral("text")] = session.notesPath.isEmpty() ? QString() : session.documentText();
	answer(response, okAnswer(json));
}

// The answer to CutClip once the clip is found: queued, or why not.
QJsonObject cutClipAnswer(LiveClips::Ask asked, const CutClipRequest &request, const QString &label, qint32 id)
{
	const QString field = request.field();
	QJsonObject json;
	json[QStringLiteral("label")] = label;
	json[QStringLiteral("id")] = id;
	switch (asked) {
	case LiveClips::Ask::Queued:
	case LiveClips::Ask::FromReplay:
	case LiveClips::Ask::Again:
		json[QStringLiteral("queued")] = true;
		return okAnswer(json);
	case LiveClips::Ask::AfterStop:
		json[QStringLiteral("queued")] = true;
		json[QStringLiteral("reason")] =
			QStringLiteral(
				"An MP4 or MOV recording gets its index only when it stops: %1 is cut after the stop. "
				"Record MKV or Hybrid MP4 to get clips while recording")
				.arg(label);
		return okAnswer(json);
	case LiveClips::Ask::UnknownMarker:
		return errorAnswer(field, QStringLiteral("No marker is %1 in this session").arg(label));
	case LiveClips::Ask::NotAClip:
		return errorAnswer(field, QStringLiteral("%1 is a mark, not a clip: only clips have files").arg(label));
	case LiveClips::Ask::Open:
		return errorAnswer(field,
				   QStringLiteral("%1 is still open: it can be cut once it has its END").arg(label));
	case LiveClips::Ask::NoTimes:
		return errorAnswer(field,
				   QStringLiteral("%1 has no known start or end, so it cannot be cut").arg(label));
	case LiveClips::Ask::NothingToCut:
		return errorAnswer(QString(),
				   QStringLiteral("Nothing is recorded and the replay buffer is off: there is "
						  "nothing to cut %1 from")
					   .arg(label));
	}
	return errorAnswer(QString(), QStringLiteral("%1 was not queued").arg(label));
}

void cutClipRequest(obs_data_t *request, obs_data_t *response, void *priv)
{
	RemoteControl *remote = static_cast<RemoteControl *>(priv);
	CutClipRequest parsed;
	QJsonObject error;
	if (!parseCutClip(requestJson(request), &parsed, &error)) {
		answer(response, error);
		return;
	}
	auto release = std::make_shared<std::function<void()>>();
	answer(response, onUiThread(remote->session, [parsed, remote, release](MarkerSession &markers) {
		       *release = remote->holdEvents();
		       QJsonObject notFound;
		       const Marker *marker = findRequestedMarker(markers.labelledMarkers(), parsed, &notFound);
		       if (!marker)
			       return notFound;
		       const qint32 id = marker->id;
		       const QString label = markers.session().markerLabel(*marker);
		       return cutClipAnswer(remote->clips.cut(id), parsed, label, id);
	       }));
	if (*release)
		QMetaObject::invokeMethod(&remote->session, *release, Qt::QueuedConnection);
}

} // namespace

// Follows the session on the UI thread: events for the websocket,
// chapters for the recording.
class RemoteControl::Follower : public QObject {
public:
	Follower(MarkerSession *markers, LiveClips *clips, const WebSocketVendor &vendor)
		: markers(markers), vendor(vendor)
	{
		connect(clips, &LiveClips::clipWritten, this,
			[this](int id, const QString &label, const QString &path) {
				if (!stopped)
					emitEvent("ClipFileWritten", QJsonObject{{QStringLiteral("id"), id},
										 {QStringLiteral("label"), label},
										 {QStringLiteral("path"), path}});
			});
		connect(clips, &LiveClips::clipFailed, this,
			[this](int id, const QString &label, const QString &reason) {
				if (!stopped)
					emitEvent("ClipFileFailed", QJsonObject{{QStringLiteral("id"), id},
										{QStringLiteral("label"), label},
										{QStringLiteral("reason"), reason}});
			});
		connect(markers, &MarkerSession::sessionStarted, this, [this] {
			tracker.reset();
			chaptersRefused = false;
		});
		connect(markers, &MarkerSession::markersChanged, this, [this] { markersChanged(); });
		connect(markers, &MarkerSession::sessionEnded, this, [this] { sessionEnded(); });
		// A session that was already running when this started.
		tracker.update(markers->session());
	}

	bool stopped = false;

	// A request's hold keeps back the events of changes from its start on;
	// a short while after its release, the events that no hold still keeps
	// back are sent, in the order they came. Events of earlier changes never
	// wait for a later request.
	qint64 hold()
	{
		holds.insert(nextEvent);
		return nextEvent;
	}
	void release(qint64 from)
	{
		const auto found = holds.find(from);
		if (found == holds.end())
			return;
		holds.erase(found);
		// obs-websocket sends the answer after the callback returns, on the
		// worker's thread: the grace lets it get there first.
		QTimer::singleShot(answer_grace, this, [this] { sendReleased(); });
	}

private:
	void markersChanged()
	{
		if (stopped)
			return;
		for (const MarkerChange &change :
		     tracker.update(markers->session(), markers->displayOrder(), markers->lastChange())) {
			emitEvent(change.kind == MarkerChange::Kind::Added     ? "MarkerAdded"
				  : change.kind == MarkerChange::Kind::Changed ? "MarkerChanged"
									       : "MarkerRemoved",
				  change.marker);
			if (change.kind == MarkerChange::Kind::Added)
				addChapter(change);
		}
	}

	void sessionEnded()
	{
		if (stopped)
			return;
		QJsonObject json = sessionJson(markers->session());
		json[QStringLiteral("endLine")] = markers->session().endLine;
		emitEvent("SessionEnded", json);
	}

	void emitEvent(const char *type, const QJsonObject &json)
	{
		if (!vendor.registered())
			return;
		const qint64 number = nextEvent++;
		if (holds.empty() && held.empty()) {
			send(type, json);
			return;
		}
		held.push_back({number, type, json});
	}

	void send(const char *type, const QJsonObject &json)
	{
		if (OBSDataAutoRelease data = dataFromJson(json))
			vendor.emitEvent(type, data);
	}

	void sendReleased()
	{
		const qint64 keptFrom = holds.empty() ? nextEvent : *holds.begin();
		while (!held.empty() && held.front().number < keptFrom) {
			const HeldEvent event = std::move(held.front());
			held.pop_front();
			if (!stopped)
				send(event.type, event.json);
		}
	}

	// A chapter lands where OBS's recording stands now: only a START or MARK
	// timed now goes in. Times told after the fact (estimated, unknown, or
	// a button press whose popup stayed open) would put it in the wrong place.
	void addChapter(const MarkerChange &change)
	{
		const Marker &marker = change.value;
		if (markers->session().kind != SessionKind::Recording || marker.start.quality != TimeQuality::Exact ||
		    (marker.type == MarkerType::Clip && !marker.open) ||
		    std::abs(markers->clock().nowMs() - marker.start.ms) > chapter_slack_ms)
			return;
#if LIBOBS_API_VER >= MAKE_SEMANTIC_VERSION(30, 2, 0)
		// OBS refuses a chapter while the recording is paused, whatever its format.
		if (chaptersRefused || !obs_frontend_recording_active() || obs_frontend_recording_paused())
			return;
		const QByteArray name = chapterName(change.label, marker.start.note).toUtf8();
		if (!obs_frontend_recording_add_chapter(name.constData())) {
			// Only Hybrid MP4 takes chapters; ask once per recording.
			chaptersRefused = true;
			tallyhook_log(LOG_INFO, "This recording takes no chapters (only Hybrid MP4 does): markers are "
						"not added as chapters");
		}
#endif
	}

	struct HeldEvent {
		qint64 number;
		const char *type;
		QJsonObject json;
	};

	MarkerSession *markers;
	const WebSocketVendor &vendor;
	MarkerChangeTracker tracker;
	bool chaptersRefused = false;
	// Events are numbered as they come; a hold keeps back those from its
	// number on.
	qint64 nextEvent = 0;
	std::multiset<qint64> holds;
	std::deque<HeldEvent> held;
};

RemoteControl::RemoteControl(MarkerSession &session, LiveClips &clips) : session(session), clips(clips) {}

RemoteControl::~RemoteControl()
{
	stop();
}

void RemoteControl::start()
{
	if (follower)
		return;
	if (vendor.registerVendor(vendor_name)) {
		bool ok = vendor.registerRequest("AddMarker", addMarkerRequest, this);
		ok = vendor.registerRequest("GetSession", getSessionRequest, this) && ok;
		ok = vendor.registerRequest("GetNotesText", getNotesTextRequest, this) && ok;
		ok = vendor.registerRequest("CutClip", cutClipRequest, this) && ok;
		ok = vendor.registerRequest("GetQuickNotes", getQuickNotesRequest, this) && ok;
		tallyhook_log(ok ? LOG_INFO : LOG_WARNING, "obs-websocket vendor %s: %s", vendor_name,
			      ok ? "requests AddMarker, GetSession, GetNotesText, CutClip and GetQuickNotes registered"
				 : "not every request could be registered");
	} else {
		tallyhook_log(LOG_INFO, "obs-websocket is not loaded: no remote requests or events");
		if (!chapters_supported)
			return;
	}
	follower = std::make_unique<Follower>(&session, &clips, vendor);
}

std::function<void()> RemoteControl::holdEvents()
{
	if (!follower)
		return {};
	const qint64 from = follower->hold();
	QPointer<Follower> held(follower.get());
	return [held, from] {
		if (held)
			held->release(from);
	};
}

void RemoteControl::stop()
{
	if (follower)
		follower->stopped = true;
	vendor.unregisterRequests();
}

} // namespace tallyhook
