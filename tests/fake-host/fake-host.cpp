// A small stand-in for libobs and the OBS frontend API, written from the real
// headers. Each function does just enough for the plug-in's calls to be
// observed and steered by the tests.

#include "tests/fake-host/fake-host.hpp"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <util/base.h>
#include <util/bmem.h>
#include <util/config-file.h>
#include <util/dstr.h>
#include <util/platform.h>
#include <util/text-lookup.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Keeps the host's condition in one process-wide State that two sets of functions share. Those in
// namespace fake set it, read it back and fire callbacks, and the extern "C" ones answer the
// plug-in from it. An output embeds its signal handler, which points back to it, so connecting
// through the handler fills the lists that the emit functions walk. Data objects and arrays are
// reference-counted wrappers around Qt JSON, and a shared live count shows leaks. Calls to the
// fake obs-websocket travel through proc_handler_call with values stored per calldata, and answers
// and events are recorded in the order they leave.
struct signal_handler {
	obs_output_t *owner;
};

// A video encoder is only compared, never looked into.
struct obs_encoder {
	int unused;
};

// The count starts at one for the test that made the output. Releasing lowers the count without
// deleting, so a test can still read it afterwards; destroyOutput does the deleting.
struct obs_output {
	int refs = 1;
	QByteArray path;
	QByteArray url;
	bool withSettings = true;
	std::atomic<int> frames{0}; // read by presses on other threads
	double fps = 30.0;
	bool hasVideo = true;
	signal_handler handler{nullptr};
	QList<QPair<signal_callback_t, void *>> fileChanged;
	// Every other signal connected, by name.
	QMap<QByteArray, QList<QPair<signal_callback_t, void *>>> otherSignals;
	obs_encoder ownEncoder{};
	// Points at the output's own encoder, so two outputs compare as differently encoded until
	// shareVideoEncoder gives them a common one.
	obs_encoder_t *videoEncoder = &ownEncoder;
	QByteArray encoderHeaders; // the video encoder's H.264 headers, if any
	bool withAudio = false;    // a split then cuts at the count of its signal
	std::atomic<quint64> pauseOffsetNs{0};
};

struct obs_data {
	int refs = 1;
	QJsonObject json;
	QMap<QString, QByteArray> strings; // keeps returned texts alive
};

struct obs_data_array {
	int refs = 1;
	QJsonArray items;
};

struct obs_source {
	QByteArray name;
};

// The address alone matters: a non-null config means there is a profile, and config_get_string
// reads its values from State.
struct config_data {
	int unused;
};

// The module's locale files as OBS reads them: the default language with the
// chosen one on top.
struct text_lookup {
	QMap<QString, QByteArray> texts;
};

namespace {

// Whatever sits in here returns to its default on reset, which assigns a fresh State. Nothing
// locks it; the frame and data counters that other threads touch are atomics kept outside.
struct State {
	QList<fake::LogLine> log;
	// Keyed "section/name", the same text that config_get_string builds.
	QMap<QString, QString> profile;
	bool noProfile = false;
	bool recordingActive = false;
	bool streamingActive = false;
	bool recordingPaused = false;
	bool replayBufferActive = false;
	int replayBufferSaves = 0;
	QString lastReplay;
	bool recordingTakesChapters = false;
	QStringList chapters;
	void *mainWindow = nullptr;
	bool refuseDock = false;
	// Holds the pointer as given for obs_frontend_add_dock, but the wrapping QDockWidget for
	// obs_frontend_add_dock_by_id.
	QList<void *> docks;
	QList<QPair<obs_frontend_event_cb, void *>> eventCallbacks;
	QList<QPair<obs_frontend_save_cb, void *>> saveCallbacks;
	obs_output_t *recordingOutput = nullptr;
	obs_output_t *streamingOutput = nullptr;
	bool globalVideo = true;
	uint32_t fpsNum = 30;
	uint32_t fpsDen = 1;
	// A hotkey's id is its index here, so entries must not be erased or reordered while ids are in
	// use.
	QList<fake::RegisteredHotkey> hotkeys;
	QString configFolder;
	QMap<QString, QString> locale;
	int liveLookups = 0;
	// The next_file text for a file_changed signal, by the address of its calldata. An entry lasts
	// as long as emitFileChanged runs its callbacks.
	QMap<const calldata_t *, QByteArray> calldataNextFile;
	bool webSocket = false;
	QMap<QString, fake::VendorRequest> vendorRequests;
	QList<fake::VendorEvent> vendorEvents;
	obs_source currentScene;
	bool hasScene = false;
	QStringList keyNames; // obs_key_t n is keyNames[n - 1]
};

// The video output's frame count, read by presses on other threads.
std::atomic<uint32_t> videoFrames{0};

// Outstanding obs_data objects, made and released on any thread.
std::atomic<int> liveDataCount{0};

State &state()
{
	static State s;
	return s;
}

config_data profileConfig;
char dockAction;

// Copies the terminator along with the text, which is what the extra byte is for. The caller owns
// the copy and frees it with bfree, which matches the malloc here.
char *duplicate(const QByteArray &text)
{
	char *copy = static_cast<char *>(malloc(size_t(text.size()) + 1));
	memcpy(copy, text.constData(), size_t(text.size()) + 1);
	return copy;
}

// The object starts with one reference, owned by the caller. Its count in liveDataCount is taken
// back when obs_data_release drops the last reference.
obs_data_t *newData()
{
	++liveDataCount;
	return new obs_data;
}

// Declared ahead because the two functions call each other for nested values.
QJsonArray asObsDataArray(const QJsonArray &array);

// What libobs keeps of a JSON object: obs_data has no null, so a null
// member is dropped, and an array holds objects only.
QJsonObject asObsData(const QJsonObject &object)
{
	// Nested values are filtered the same way: {"a":null,"b":[1,{"c":null}]} becomes {"b":[{}]},
	// as "a" and "c" are null and the 1 is no object.
	QJsonObject kept;
	for (auto it = object.begin(); it != object.end(); ++it) {
		if (it->isObject())
			kept.insert(it.key(), asObsData(it->toObject()));
		else if (it->isArray())
			kept.insert(it.key(), asObsDataArray(it->toArray()));
		else if (!it->isNull() && !it->isUndefined())
			kept.insert(it.key(), *it);
	}
	return kept;
}

QJsonArray asObsDataArray(const QJsonArray &array)
{
	QJsonArray kept;
	for (const QJsonValue &item : array) {
		if (item.isObject())
			kept.append(asObsData(item.toObject()));
	}
	return kept;
}

// The order in which answers and events leave the fake obs-websocket. An
// answer leaves when its request's callback returns, as obs-websocket sends
// it then; when an event is emitted after the callback has filled in its
// answer, the answer has left first.
struct InFlight {
	QString type;
	// Compared by address with the target of obs_data_apply, to tell which request has just
	// received its answer.
	const obs_data_t *response;
	bool filled;
	// Set once the answer is on the wire, so that an answer pushed out early by an event is not
	// recorded again when the callback returns.
	bool told;
};
// Guards wire, inFlight and the flags of the requests listed there.
std::mutex wireMutex;
QStringList wire;
QList<InFlight *> inFlight;

// The caller must hold wireMutex.
void tellAnswer(InFlight &request)
{
	if (!request.told)
		wire.append(QStringLiteral("answer ") + request.type);
	request.told = true;
}

// What calldata holds, by its address: names to bytes. Requests and events
// of the fake obs-websocket run on several threads.
std::mutex calldataMutex;
QMap<const calldata_t *, QMap<QByteArray, QByteArray>> calldataValues;

QByteArray calldataValue(const calldata_t *data, const char *name)
{
	// The value is returned as a copy, so it stays good after the lock is gone. An unknown
	// calldata or name gives an empty array and adds no entry.
	std::lock_guard<std::mutex> lock(calldataMutex);
	return calldataValues.value(data).value(QByteArray(name));
}

// Stand-ins for obs-websocket's proc handlers: the global one, and its own.
char globalHandler;
char webSocketHandler;
char vendorHandle;

// Gives null when the value is missing or does not have the size of a pointer.
void *calldataPointer(const calldata_t *data, const char *name)
{
	const QByteArray bytes = calldataValue(data, name);
	void *pointer = nullptr;
	if (bytes.size() == int(sizeof(pointer)))
		memcpy(&pointer, bytes.constData(), sizeof(pointer));
	return pointer;
}

void setSuccess(calldata_t *data, bool success)
{
	calldata_set_bool(data, "success", success);
}

// The return value says whether such a procedure exists; whether it worked is told through
// "success" in the calldata.
bool callWebSocket(const char *name, calldata_t *data)
{
	const QByteArray call(name);
	if (call == "vendor_register") {
		calldata_set_ptr(data, "vendor", &vendorHandle);
		setSuccess(data, true);
		return true;
	}
	// The stored bytes of a string can include its terminator, which must go or it would become
	// part of the type used as a key and in the wire lines.
	const QString type = QString::fromUtf8(calldataValue(data, "type")).remove(QChar(0));
	if (call == "vendor_request_register") {
		// obs-websocket copies the callback struct: a function and its data.
		struct Callback {
			fake::VendorRequest::Function function;
			void *priv;
		};
		const auto *callback = static_cast<const Callback *>(calldataPointer(data, "callback"));
		// The first registration of a type wins. A second one, or one without a callback, reports
		// failure and leaves the table as it was.
		const bool fresh = callback && !state().vendorRequests.contains(type);
		if (fresh)
			state().vendorRequests.insert(type, {callback->function, callback->priv});
		setSuccess(data, fresh);
		return true;
	}
	if (call == "vendor_request_unregister") {
		// A map removes one entry or none, so an unknown type reports failure.
		setSuccess(data, state().vendorRequests.remove(type) == 1);
		return true;
	}
	if (call == "vendor_event_emit") {
		auto *event = static_cast<obs_data_t *>(calldataPointer(data, "data"));
		state().vendorEvents.append({type, event ? event->json : QJsonObject()});
		// One lock spans the answers and the event line, so no other thread can write between
		// them. A callback that applies its answer to request "a" and then emits "b" yields
		// "answer a", "event b"; emitting first yields "event b", "answer a", because the request
		// is not yet filled and callVendorRequest tells it later.
		std::lock_guard<std::mutex> lock(wireMutex);
		for (InFlight *request : inFlight) {
			if (request->filled)
				tellAnswer(*request);
		}
		wire.append(QStringLiteral("event ") + type);
		setSuccess(data, event != nullptr);
		return true;
	}
	return false;
}

} // namespace

// ---- control side -----------------------------------------------------------

namespace fake {

// Forgets callbacks, hotkeys, vendor requests and the chosen outputs along with the settings.
// Outputs made by createOutput are not deleted, since State holds bare pointers to them.
void reset()
{
	// Must be read before the assignment below, which sets it to zero. The count of data objects
	// lives outside State and needs no such care.
	const int liveLookups = state().liveLookups;
	state() = State();
	videoFrames = 0;
	{
		std::lock_guard<std::mutex> lock(wireMutex);
		wire.clear();
	}
	// Leak counters survive a reset so that a test can still see them.
	state().liveLookups = liveLookups;
}

QList<LogLine> &logLines()
{
	return state().log;
}

QStringList logTexts()
{
	QStringList texts;
	for (const LogLine &line : state().log)
		texts << line.text;
	return texts;
}

void setProfileValue(const char *section, const char *key, const QString &value)
{
	state().profile.insert(QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(key), value);
}

void setNoProfile(bool none)
{
	state().noProfile = none;
}

void setRecordingActive(bool active)
{
	state().recordingActive = active;
}

void setStreamingActive(bool active)
{
	state().streamingActive = active;
}

void setRecordingTakesChapters(bool takes)
{
	state().recordingTakesChapters = takes;
}

QStringList &addedChapters()
{
	return state().chapters;
}

void setRecordingPaused(bool paused)
{
	state().recordingPaused = paused;
}

void setReplayBufferActive(bool active)
{
	state().replayBufferActive = active;
}

int replayBufferSaves()
{
	return state().replayBufferSaves;
}

void setLastReplay(const QString &path)
{
	state().lastReplay = path;
}

void setMainWindow(void *window)
{
	state().mainWindow = window;
}

void setRefuseDock(bool refuse)
{
	state().refuseDock = refuse;
}

QList<void *> &addedDocks()
{
	return state().docks;
}

void emitFrontendEvent(obs_frontend_event event)
{
	// Walks a copy of the list, so a callback may add or remove callbacks while it runs. One
	// removed during the round is still called in that round.
	const auto callbacks = state().eventCallbacks;
	for (const auto &cb : callbacks)
		cb.first(event, cb.second);
}

void emitFrontendSave(bool saving)
{
	const auto callbacks = state().saveCallbacks;
	for (const auto &cb : callbacks)
		cb.first(nullptr, saving, cb.second);
}

int eventCallbackCount()
{
	return state().eventCallbacks.size();
}

int saveCallbackCount()
{
	return state().saveCallbacks.size();
}

obs_output_t *createOutput(const QString &path, const QString &url, bool withSettings)
{
	auto *output = new obs_output;
	output->path = path.toUtf8();
	output->url = url.toUtf8();
	output->withSettings = withSettings;
	// Connecting and disconnecting reach the output's lists through this pointer, so it has to be
	// set before the handler is handed out.
	output->handler.owner = output;
	return output;
}

// Deletes whatever the reference count says. State must no longer name the output as the recording
// or streaming one when host functions are called afterwards.
void destroyOutput(obs_output_t *output)
{
	delete output;
}

void setOutputPath(obs_output_t *output, const QString &path)
{
	output->path = path.toUtf8();
}

void setRecordingOutput(obs_output_t *output)
{
	state().recordingOutput = output;
}

void setTotalFrames(obs_output_t *output, int frames)
{
	output->frames = frames;
}

void setOutputFrameRate(obs_output_t *output, double fps, bool hasVideo)
{
	output->fps = fps;
	output->hasVideo = hasVideo;
}

void setGlobalVideo(bool available, uint32_t fpsNum, uint32_t fpsDen)
{
	state().globalVideo = available;
	state().fpsNum = fpsNum;
	state().fpsDen = fpsDen;
}

// One means that the references taken through the host functions have been given back, as the
// creator's own is still counted.
int outputRefs(obs_output_t *output)
{
	return output->refs;
}

int fileChangedConnections(obs_output_t *output)
{
	return output->fileChanged.size();
}

void setVideoFrames(uint32_t frames)
{
	videoFrames = frames;
}

void setStreamingOutput(obs_output_t *output)
{
	state().streamingOutput = output;
}

// Both outputs get the same static encoder and so compare equal. While they are the current
// recording and streaming outputs, lookups by encoder find the recording one first.
void shareVideoEncoder(obs_output_t *a, obs_output_t *b)
{
	static obs_encoder shared;
	a->videoEncoder = b->videoEncoder = &shared;
}

void setEncoderHeaders(obs_output_t *output, const QByteArray &headers)
{
	output->encoderHeaders = headers;
}

void setOutputAudio(obs_output_t *output, bool withAudio)
{
	output->withAudio = withAudio;
}

void setPauseOffsetNs(obs_output_t *output, quint64 ns)
{
	output->pauseOffsetNs = ns;
}

void emitOutputSignal(obs_output_t *output, const char *signal)
{
	calldata_t data = {};
	// The first value set allocates the calldata's stack, which is why calldata_free has to follow
	// the callbacks.
	calldata_set_ptr(&data, "output", output);
	// The list is a copy, and a signal without connections gives an empty one.
	const auto callbacks = output->otherSignals.value(QByteArray(signal));
	for (const auto &cb : callbacks)
		cb.first(cb.second, &data);
	calldata_free(&data);
}

int outputSignalConnections(obs_output_t *output, const char *signal)
{
	return output->otherSignals.value(QByteArray(signal)).size();
}

// With a null nextFile the callbacks find no next_file at all, whereas an empty text is found and
// returned as such.
void emitFileChanged(obs_output_t *output, const QByteArray *nextFile)
{
	calldata_t data = {};
	if (nextFile)
		state().calldataNextFile.insert(&data, *nextFile);
	const auto callbacks = output->fileChanged;
	for (const auto &cb : callbacks)
		cb.first(cb.second, &data);
	// The address belongs to a local variable and will be used again, so a left-over entry would
	// give a later signal a next_file it was not sent with.
	state().calldataNextFile.remove(&data);
}

QList<RegisteredHotkey> &hotkeys()
{
	return state().hotkeys;
}

// Calls the function on the caller's thread, with null in place of the hotkey object. The id must
// be one that obs_hotkey_register_frontend returned since the last reset.
void pressHotkey(obs_hotkey_id id, bool pressed)
{
	const RegisteredHotkey &hotkey = state().hotkeys.at(int(id));
	hotkey.func(hotkey.data, id, nullptr, pressed);
}

void setCurrentScene(const QString &name)
{
	state().currentScene.name = name.toUtf8();
	// A null name means there is no scene, while an empty but non-null one gives a scene whose
	// name is empty.
	state().hasScene = !name.isNull();
}

void setConfigFolder(const QString &folder)
{
	state().configFolder = folder;
}

void setLocaleText(const QString &key, const QString &text)
{
	state().locale.insert(key, text);
}

// Read as OBS's text lookup reads it: Key="value" lines, # comments, and the
// escapes \n, \t, \r and \" in a value.
QMap<QString, QString> localeFile(const QString &locale)
{
	QMap<QString, QString> texts;
	QFile file(QStringLiteral(TALLYHOOK_LOCALE_DIR "/%1.ini").arg(locale));
	// A missing file gives no texts, so a chosen locale without a file leaves the default language
	// in place.
	if (!file.open(QIODevice::ReadOnly))
		return texts;
	for (QByteArray line : file.readAll().split('\n')) {
		line = line.trimmed();
		const int equals = line.indexOf('=');
		// The last test drops lines without an equals sign and lines with nothing before it.
		if (line.isEmpty() || line.startsWith('#') || equals <= 0)
			continue;
		const QByteArray key = line.left(equals).trimmed();
		QByteArray value = line.mid(equals + 1).trimmed();
		if (value.startsWith('"')) {
			// Finds the closing quote, stepping over a backslash together with the character after
			// it. In "a\"b" the scan goes from 1 to 2, jumps to 4 and stops at 5, so the four
			// characters a\"b are kept and unescaped below. Without a closing quote the value runs
			// to the end of the line.
			int end = 1;
			while (end < value.size() && value.at(end) != '"')
				end += value.at(end) == '\\' ? 2 : 1;
			value = value.mid(1, end - 1);
		}
		value.replace("\\n", "\n").replace("\\t", "\t").replace("\\r", "\r").replace("\\\"", "\"");
		texts.insert(QString::fromUtf8(key), QString::fromUtf8(value));
	}
	return texts;
}

int liveLocaleLookups()
{
	return state().liveLookups;
}

int liveDataObjects()
{
	return liveDataCount;
}

void setWebSocket(bool loaded)
{
	state().webSocket = loaded;
}

// The types come sorted, as map keys do, not in the order of registration.
QStringList vendorRequestTypes()
{
	return state().vendorRequests.keys();
}

// Plays a client's request on the calling thread and returns what the callback put into its
// response object. An unregistered type gets a fixed status instead and leaves no line on the
// wire.
QJsonObject callVendorRequest(const QString &type, const QJsonObject &request)
{
	const VendorRequest found = state().vendorRequests.value(type);
	if (!found.function)
		return QJsonObject{{QStringLiteral("requestStatus"), QStringLiteral("unknown request")}};
	obs_data_t *in = newData();
	in->json = request;
	obs_data_t *out = newData();
	// Lives on this stack frame while inFlight holds its address, so it must be taken off the list
	// before the function returns.
	InFlight call{type, out, false, false};
	{
		std::lock_guard<std::mutex> lock(wireMutex);
		inFlight.append(&call);
	}
	// The lock is not held here, because the callback may apply its answer or emit an event. Both
	// take wireMutex, which cannot be locked twice by one thread.
	found.function(in, out, found.priv);
	{
		std::lock_guard<std::mutex> lock(wireMutex);
		// Adds a line only if no event has already pushed this answer out.
		tellAnswer(call);
		inFlight.removeOne(&call);
	}
	// Taken before the release below, which may delete the object.
	const QJsonObject response = out->json;
	obs_data_release(in);
	obs_data_release(out);
	return response;
}

QList<VendorEvent> &vendorEvents()
{
	return state().vendorEvents;
}

QStringList vendorWire()
{
	std::lock_guard<std::mutex> lock(wireMutex);
	return wire;
}

} // namespace fake

// ---- host side ----------------------------------------------------------------

extern "C" {

void blogva(int log_level, const char *format, va_list args)
{
	// Longer messages are cut to 4095 bytes and the terminator.
	char buffer[4096];
	vsnprintf(buffer, sizeof(buffer), format, args);
	state().log.append({log_level, QString::fromUtf8(buffer)});
}

void blog(int log_level, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	blogva(log_level, format, args);
	va_end(args);
}

void *bmalloc(size_t size)
{
	// A request for zero bytes still yields a block of its own, since malloc(0) may return null.
	return malloc(size ? size : 1);
}

void bfree(void *ptr)
{
	free(ptr);
}

int os_mkdirs(const char *path)
{
	const QString folder = QString::fromUtf8(path);
	if (QDir(folder).exists())
		return MKDIR_EXISTS;
	return QDir().mkpath(folder) ? MKDIR_SUCCESS : MKDIR_ERROR;
}

const char *config_get_string(config_t *, const char *section, const char *name)
{
	// Keeps the returned text alive until the next call that finds a value, so a caller that needs
	// it longer has to copy it.
	static QByteArray value;
	const QString key = QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(name);
	if (!state().profile.contains(key))
		return nullptr;
	value = state().profile.value(key).toUtf8();
	return value.constData();
}

config_t *obs_frontend_get_profile_config(void)
{
	return state().noProfile ? nullptr : &profileConfig;
}

bool obs_frontend_recording_paused(void)
{
	return state().recordingPaused;
}

#if LIBOBS_API_VER >= MAKE_SEMANTIC_VERSION(30, 2, 0)
// As OBS: no chapter unless the recording runs unpaused, and only an output
// with an "add_chapter" procedure (Hybrid MP4) takes one.
bool obs_frontend_recording_add_chapter(const char *name)
{
	if (!state().recordingActive || state().recordingPaused || !state().recordingTakesChapters)
		return false;
	state().chapters.append(QString::fromUtf8(name ? name : ""));
	return true;
}
#endif

bool obs_frontend_recording_active(void)
{
	return state().recordingActive;
}

bool obs_frontend_streaming_active(void)
{
	return state().streamingActive;
}

bool obs_frontend_replay_buffer_active(void)
{
	return state().replayBufferActive;
}

void obs_frontend_replay_buffer_save(void)
{
	// Only counts the request. No event is fired and the last replay's path stays, so a test sets
	// the path and emits the event itself.
	++state().replayBufferSaves;
}

// The caller owns the returned text and frees it with bfree. No replay is reported as null.
char *obs_frontend_get_last_replay(void)
{
	if (state().lastReplay.isEmpty())
		return nullptr;
	const QByteArray path = state().lastReplay.toUtf8();
	char *copy = static_cast<char *>(bmalloc(size_t(path.size()) + 1));
	memcpy(copy, path.constData(), size_t(path.size()) + 1);
	return copy;
}

void *obs_frontend_get_main_window(void)
{
	return state().mainWindow;
}

void *obs_frontend_add_dock(void *dock)
{
	if (state().refuseDock)
		return nullptr;
	state().docks.append(dock);
	// Any non-null pointer tells the caller that the dock was added; this one leads to no real
	// action.
	return &dockAction;
}

// As OBS 30+: the frontend wraps the widget in a dock of its own, named
// after the id and hidden, that belongs to the main window.
bool obs_frontend_add_dock_by_id(const char *id, const char *title, void *widget)
{
	if (state().refuseDock)
		return false;
	// The main window, if set, owns the dock as its parent, and setWidget makes the dock own the
	// widget. The refusal above comes before this, so a refused widget still belongs to the
	// caller.
	auto *dock = new QDockWidget(static_cast<QWidget *>(state().mainWindow));
	dock->setObjectName(QString::fromUtf8(id));
	dock->setWindowTitle(QString::fromUtf8(title));
	dock->setWidget(static_cast<QWidget *>(widget));
	dock->setFloating(true);
	dock->hide();
	state().docks.append(dock);
	return true;
}

void obs_frontend_add_event_callback(obs_frontend_event_cb callback, void *private_data)
{
	state().eventCallbacks.append({callback, private_data});
}

void obs_frontend_remove_event_callback(obs_frontend_event_cb callback, void *private_data)
{
	// Takes out entries in which both the function and its data match, so the same function
	// registered with other data stays.
	state().eventCallbacks.removeAll({callback, private_data});
}

void obs_frontend_add_save_callback(obs_frontend_save_cb callback, void *private_data)
{
	state().saveCallbacks.append({callback, private_data});
}

void obs_frontend_remove_save_callback(obs_frontend_save_cb callback, void *private_data)
{
	state().saveCallbacks.removeAll({callback, private_data});
}

obs_output_t *obs_frontend_get_recording_output(void)
{
	obs_output_t *output = state().recordingOutput;
	// The caller gets a reference of its own and gives it back with obs_output_release. Null
	// passes through uncounted.
	if (output)
		++output->refs;
	return output;
}

obs_output_t *obs_output_get_ref(obs_output_t *output)
{
	if (output)
		++output->refs;
	return output;
}

void obs_output_release(obs_output_t *output)
{
	if (output)
		--output->refs;
}

obs_data_t *obs_output_get_settings(const obs_output_t *output)
{
	if (!output->withSettings)
		return nullptr;
	// Builds a new object for the caller to release; changes made to it do not reach the output.
	obs_data_t *data = newData();
	data->json.insert(QStringLiteral("path"), QString::fromUtf8(output->path));
	data->json.insert(QStringLiteral("url"), QString::fromUtf8(output->url));
	return data;
}

int obs_output_get_total_frames(const obs_output_t *output)
{
	return output->frames;
}

video_t *obs_output_video(const obs_output_t *output)
{
	// The output itself is passed off as its video, which lets video_output_get_frame_rate turn
	// the pointer back and read the output's rate.
	return output->hasVideo ? reinterpret_cast<video_t *>(const_cast<obs_output_t *>(output)) : nullptr;
}

// One video output for the whole host: the outputs' and the global video
// share its frame count.
uint32_t video_output_get_total_frames(const video_t *)
{
	return videoFrames;
}

video_t *obs_get_video(void)
{
	static char video;
	return reinterpret_cast<video_t *>(&video);
}

obs_encoder_t *obs_output_get_video_encoder(const obs_output_t *output)
{
	return output->videoEncoder;
}

obs_encoder_t *obs_output_get_audio_encoder(const obs_output_t *output, size_t idx)
{
	static obs_encoder audio;
	return output->withAudio && idx == 0 ? &audio : nullptr;
}

namespace {

// Looks at the current recording output first, then at the streaming one. An encoder of neither is
// not found, and with a shared encoder the recording's headers and pause offset are the ones used.
const obs_output_t *outputOfEncoder(const obs_encoder_t *encoder)
{
	for (obs_output_t *output : {state().recordingOutput, state().streamingOutput}) {
		if (output && output->videoEncoder == encoder)
			return output;
	}
	return nullptr;
}

} // namespace

const char *obs_encoder_get_codec(const obs_encoder_t *)
{
	return "h264";
}

bool obs_encoder_get_extra_data(const obs_encoder_t *encoder, uint8_t **extra_data, size_t *size)
{
	// The pointer handed out leads into the output's own bytes. The caller must not free it, and
	// it is good until the headers are set again or the output is destroyed.
	const obs_output_t *output = outputOfEncoder(encoder);
	if (!output || output->encoderHeaders.isEmpty())
		return false;
	*extra_data = reinterpret_cast<uint8_t *>(const_cast<char *>(output->encoderHeaders.constData()));
	*size = size_t(output->encoderHeaders.size());
	return true;
}

uint64_t obs_encoder_get_pause_offset(const obs_encoder_t *encoder)
{
	const obs_output_t *output = outputOfEncoder(encoder);
	return output ? output->pauseOffsetNs.load() : 0;
}

obs_output_t *obs_frontend_get_streaming_output(void)
{
	obs_output_t *output = state().streamingOutput;
	if (output)
		++output->refs;
	return output;
}

bool obs_output_active(const obs_output_t *output)
{
	// An output other than the current streaming one reports the recording's state.
	return output == state().streamingOutput ? state().streamingActive : state().recordingActive;
}

double video_output_get_frame_rate(const video_t *video)
{
	// The pointer must come from obs_output_video; the one from obs_get_video has no output behind
	// it.
	return reinterpret_cast<const obs_output_t *>(video)->fps;
}

bool obs_get_video_info(struct obs_video_info *ovi)
{
	if (!state().globalVideo)
		return false;
	// Just the frame rate is filled in, as a fraction such as 30/1; the other fields keep what the
	// caller had in them.
	ovi->fps_num = state().fpsNum;
	ovi->fps_den = state().fpsDen;
	return true;
}

signal_handler_t *obs_output_get_signal_handler(const obs_output_t *output)
{
	return const_cast<signal_handler_t *>(&output->handler);
}

// OBSSignal connects with a reference on the handler, and disconnects
// whether or not it was connected (then with a null handler).
void signal_handler_connect_ref(signal_handler_t *handler, const char *signal, signal_callback_t callback, void *data)
{
	// Connecting the same callback and data twice makes it run twice per signal, while a single
	// disconnect removes both entries.
	if (handler && signal && strcmp(signal, "file_changed") == 0)
		handler->owner->fileChanged.append({callback, data});
	else if (handler && signal)
		handler->owner->otherSignals[QByteArray(signal)].append({callback, data});
}

void signal_handler_disconnect(signal_handler_t *handler, const char *signal, signal_callback_t callback, void *data)
{
	if (handler && signal && strcmp(signal, "file_changed") == 0)
		handler->owner->fileChanged.removeAll({callback, data});
	else if (handler && signal)
		handler->owner->otherSignals[QByteArray(signal)].removeAll({callback, data});
}

bool calldata_get_string(const calldata_t *data, const char *name, const char **str)
{
	// The text stays good until the next call that finds one. Only next_file, as put there by
	// emitFileChanged, can be read this way.
	static QByteArray value;
	if (strcmp(name, "next_file") != 0 || !state().calldataNextFile.contains(data))
		return false;
	value = state().calldataNextFile.value(data);
	*str = value.constData();
	return true;
}

obs_hotkey_id obs_hotkey_register_frontend(const char *name, const char *description, obs_hotkey_func func, void *data)
{
	state().hotkeys.append({QString::fromUtf8(name), QString::fromUtf8(description), func, data, true, {}});
	// The id is the new entry's index, so the first hotkey gets 0.
	return obs_hotkey_id(state().hotkeys.size() - 1);
}

void obs_hotkey_unregister(obs_hotkey_id id)
{
	// The entry is marked rather than erased, since erasing would shift the ids after it. It also
	// lets a test see what was unregistered.
	state().hotkeys[int(id)].registered = false;
}

obs_data_array_t *obs_hotkey_save(obs_hotkey_id id)
{
	// The caller gets a snapshot of the bindings to release; later loads do not change it.
	auto *array = new obs_data_array;
	array->items = state().hotkeys.at(int(id)).bindings;
	++liveDataCount;
	return array;
}

void obs_hotkey_load(obs_hotkey_id id, obs_data_array_t *data)
{
	state().hotkeys[int(id)].bindings = data->items;
}

obs_key_t obs_key_from_name(const char *name)
{
	// Numbers names in the order they are first seen. If "OBS_KEY_A" comes first it gets 1,
	// "OBS_KEY_B" then gets 2, and asking for "OBS_KEY_A" again gives 1. Zero stays free to mean
	// no key, and a reset starts the numbering over.
	QStringList &names = state().keyNames;
	const QString key = QString::fromUtf8(name);
	if (!names.contains(key))
		names.append(key);
	return obs_key_t(names.indexOf(key) + 1);
}

// As OBS writes a combination, the modifiers first; the key without its prefix.
void obs_key_combination_to_str(obs_key_combination_t combination, struct dstr *str)
{
	QString text;
	if (combination.modifiers & INTERACT_CONTROL_KEY)
		text += QLatin1String("Ctrl+");
	if (combination.modifiers & INTERACT_ALT_KEY)
		text += QLatin1String("Alt+");
	if (combination.modifiers & INTERACT_SHIFT_KEY)
		text += QLatin1String("Shift+");
	if (combination.modifiers & INTERACT_COMMAND_KEY)
		text += QLatin1String("Cmd+");
	// Undoes the offset of one. With "OBS_KEY_A" as key 1, Ctrl and Shift give "Ctrl+Shift+A"; key
	// 0 gives index -1, and just the modifiers are written.
	const int index = int(combination.key) - 1;
	if (index >= 0 && index < state().keyNames.size())
		text += state().keyNames.at(index).mid(int(strlen("OBS_KEY_")));
	const QByteArray bytes = text.toUtf8();
	// Replaces the buffer the string had, so it must be null or come from bmalloc. The length
	// leaves out the terminator and the capacity includes it: "Ctrl+A" has 6 and 7.
	bfree(str->array);
	str->array = static_cast<char *>(bmalloc(size_t(bytes.size()) + 1));
	memcpy(str->array, bytes.constData(), size_t(bytes.size()) + 1);
	str->len = size_t(bytes.size());
	str->capacity = size_t(bytes.size()) + 1;
}

obs_source_t *obs_frontend_get_current_scene(void)
{
	return state().hasScene ? &state().currentScene : nullptr;
}

const char *obs_source_get_name(const obs_source_t *source)
{
	return source->name.constData();
}

// The scene is a member of State and is not counted, so there is nothing to give back.
void obs_source_release(obs_source_t *) {}

bool obs_data_has_user_value(obs_data_t *data, const char *name)
{
	return data->json.contains(QString::fromUtf8(name));
}

obs_data_array_t *obs_data_array_create()
{
	++liveDataCount;
	return new obs_data_array;
}

size_t obs_data_array_count(obs_data_array_t *array)
{
	return size_t(array->items.size());
}

// A copy: what the module changes in it stays there.
obs_data_t *obs_data_array_item(obs_data_array_t *array, size_t idx)
{
	// An index past the end gives null; otherwise the caller has to release the item.
	if (idx >= size_t(array->items.size()))
		return nullptr;
	obs_data_t *item = newData();
	item->json = array->items.at(int(idx)).toObject();
	return item;
}

size_t obs_data_array_push_back(obs_data_array_t *array, obs_data_t *obj)
{
	// Stores a copy of the JSON, so the caller keeps its object and later changes to it do not
	// show in the array.
	array->items.append(obj->json);
	return size_t(array->items.size() - 1);
}

obs_data_t *obs_data_create()
{
	return newData();
}

void obs_data_release(obs_data_t *data)
{
	// Dropping the last reference also frees the texts that were returned from this object.
	if (data && --data->refs == 0) {
		--liveDataCount;
		delete data;
	}
}

void obs_data_array_release(obs_data_array_t *array)
{
	if (array && --array->refs == 0) {
		--liveDataCount;
		delete array;
	}
}

// A file that cannot be opened, does not parse or holds something other than an object gives null.
// The backup extension is not used.
obs_data_t *obs_data_create_from_json_file_safe(const char *json_file, const char *)
{
	QFile file(QString::fromUtf8(json_file));
	if (!file.open(QIODevice::ReadOnly))
		return nullptr;
	const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
	if (!doc.isObject())
		return nullptr;
	obs_data_t *data = newData();
	data->json = doc.object();
	return data;
}

bool obs_data_save_json_safe(obs_data_t *data, const char *file, const char *, const char *)
{
	// QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
	// the earlier file as it was. The two extension arguments play no part.
	QSaveFile out(QString::fromUtf8(file));
	if (!out.open(QIODevice::WriteOnly))
		return false;
	out.write(QJsonDocument(data->json).toJson());
	return out.commit();
}

void obs_data_set_string(obs_data_t *data, const char *name, const char *val)
{
	data->json.insert(QString::fromUtf8(name), QString::fromUtf8(val));
}

void obs_data_set_bool(obs_data_t *data, const char *name, bool val)
{
	data->json.insert(QString::fromUtf8(name), val);
}

void obs_data_set_array(obs_data_t *data, const char *name, obs_data_array_t *array)
{
	// Copies the items; the caller still has to release its array.
	data->json.insert(QString::fromUtf8(name), array->items);
}

const char *obs_data_get_string(obs_data_t *data, const char *name)
{
	const QString key = QString::fromUtf8(name);
	// There is one buffer per name, so reading another name leaves this pointer good. Reading the
	// same name again or releasing the object ends it. A missing or non-string value gives an
	// empty text, not null.
	QByteArray &kept = data->strings[key];
	kept = data->json.value(key).toString().toUtf8();
	return kept.constData();
}

bool obs_data_get_bool(obs_data_t *data, const char *name)
{
	return data->json.value(QString::fromUtf8(name)).toBool();
}

obs_data_array_t *obs_data_get_array(obs_data_t *data, const char *name)
{
	const QJsonValue value = data->json.value(QString::fromUtf8(name));
	// Null stands for a missing member or one that is no array. Otherwise the caller releases the
	// returned copy, which counts as a live data object.
	if (!value.isArray())
		return nullptr;
	auto *array = new obs_data_array;
	array->items = value.toArray();
	++liveDataCount;
	return array;
}

char *obs_module_get_config_path(obs_module_t *, const char *file)
{
	// Without a folder there is no path. The text returned otherwise is the caller's to free with
	// bfree.
	if (state().configFolder.isEmpty())
		return nullptr;
	QString path = state().configFolder;
	if (file && *file)
		path += QLatin1Char('/') + QString::fromUtf8(file);
	return duplicate(path.toUtf8());
}

lookup_t *obs_module_load_locale(obs_module_t *, const char *default_locale, const char *locale)
{
	++state().liveLookups;
	auto *lookup = new text_lookup;
	const QString chosen = QString::fromUtf8(locale ? locale : "");
	// The default language supplies the base texts. For the pseudo locale they are wrapped in a
	// pair of white square brackets, so a test can tell a looked-up text from one written into the
	// code.
	const QMap<QString, QString> base = fake::localeFile(QString::fromUtf8(default_locale));
	for (auto it = base.begin(); it != base.end(); ++it)
		lookup->texts.insert(it.key(), (chosen == QLatin1String(fake::pseudoLocale)
							? QChar(0x27E6) + it.value() + QChar(0x27E7)
							: it.value())
						       .toUtf8());
	// Replaces texts that the chosen locale has and leaves the default for the rest. The pseudo
	// locale was dealt with above, and the default one need not be read twice.
	if (chosen != QLatin1String(fake::pseudoLocale) && chosen != QString::fromUtf8(default_locale)) {
		const QMap<QString, QString> overlay = fake::localeFile(chosen);
		for (auto it = overlay.begin(); it != overlay.end(); ++it)
			lookup->texts.insert(it.key(), it.value().toUtf8());
	}
	return lookup;
}

void text_lookup_destroy(lookup_t *lookup)
{
	if (lookup) {
		--state().liveLookups;
		delete lookup;
	}
}

bool text_lookup_getstr(lookup_t *lookup, const char *lookup_val, const char **out)
{
	// Keeps texts set by setLocaleText alive after the function returns; the pointer is good until
	// the same key is looked up again.
	static QMap<QString, QByteArray> kept;
	const QString key = QString::fromUtf8(lookup_val);
	if (!lookup)
		return false;
	// A text set by the test wins over the files, and also answers for a key they do not have.
	if (state().locale.contains(key)) {
		kept[key] = state().locale.value(key).toUtf8();
		*out = kept[key].constData();
		return true;
	}
	// This text belongs to the lookup, so the pointer ends with text_lookup_destroy.
	const auto found = lookup->texts.constFind(key);
	if (found == lookup->texts.constEnd())
		return false;
	*out = found->constData();
	return true;
}

// obs-websocket, when the test asks for it: found through the global proc
// handler, with its vendor, request and event procedures.

proc_handler_t *obs_get_proc_handler(void)
{
	return reinterpret_cast<proc_handler_t *>(&globalHandler);
}

bool proc_handler_call(proc_handler_t *handler, const char *name, calldata_t *data)
{
	if (!state().webSocket)
		return false;
	// The plug-in first asks the global handler for obs-websocket's own, then sends its vendor
	// calls to that one. Any other handler or procedure name fails.
	if (handler == reinterpret_cast<proc_handler_t *>(&globalHandler)) {
		if (strcmp(name, "obs_websocket_api_get_ph") != 0)
			return false;
		calldata_set_ptr(data, "ph", &webSocketHandler);
		return true;
	}
	return handler == reinterpret_cast<proc_handler_t *>(&webSocketHandler) && callWebSocket(name, data);
}

// A calldata's first value gives it a stack, as libobs does, which
// calldata_free frees; a fresh calldata at the same address starts empty.
void calldata_set_data(calldata_t *data, const char *name, const void *in, size_t size)
{
	std::lock_guard<std::mutex> lock(calldataMutex);
	if (!data->stack) {
		data->stack = static_cast<uint8_t *>(bmalloc(1));
		calldataValues.remove(data);
	}
	calldataValues[data][QByteArray(name)] = QByteArray(static_cast<const char *>(in), int(size));
}

bool calldata_get_data(const calldata_t *data, const char *name, void *out, size_t size)
{
	// No stack means that nothing was set on this calldata; values still stored under its address
	// would belong to an earlier one.
	if (!data->stack)
		return false;
	const QByteArray bytes = calldataValue(data, name);
	// The sizes must match exactly, so a stored bool cannot be read as a pointer.
	if (bytes.size() != int(size))
		return false;
	memcpy(out, bytes.constData(), size);
	return true;
}

obs_data_t *obs_data_create_from_json(const char *json)
{
	QJsonParseError error;
	const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
	// Text that does not parse and text whose top level is no object both give null.
	if (error.error != QJsonParseError::NoError || !document.isObject())
		return nullptr;
	obs_data_t *data = newData();
	data->json = asObsData(document.object());
	return data;
}

const char *obs_data_get_json(obs_data_t *data)
{
	// Shares the map that keeps the string values alive, under a name with a line break in front
	// to keep it apart from ordinary ones. The text is good until the next call on this object.
	QByteArray &kept = data->strings[QStringLiteral("\n json")];
	kept = QJsonDocument(data->json).toJson(QJsonDocument::Compact);
	return kept.constData();
}

void obs_data_apply(obs_data_t *target, obs_data_t *apply_data)
{
	// Merges at the top level only: applying {"b":{"y":2}} to {"a":1,"b":{"x":1}} gives
	// {"a":1,"b":{"y":2}}, with the old "b" replaced whole.
	for (auto it = apply_data->json.begin(); it != apply_data->json.end(); ++it)
		target->json.insert(it.key(), it.value());
	// If the target is the response of a running vendor request, that request now counts as
	// filled, and an event emitted from here on lets its answer leave first.
	std::lock_guard<std::mutex> lock(wireMutex);
	for (InFlight *request : inFlight) {
		if (request->response == target)
			request->filled = true;
	}
}

} // extern "C"
