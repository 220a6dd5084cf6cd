#pragma once

// Control side of the fake OBS host that the unit tests link instead of
// libobs and the frontend API. Only the host functions that the plug-in
// calls exist, with the signatures of the real headers.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "host/obs-host.hpp"

#include <obs-frontend-api.h>

namespace fake {

struct LogLine {
	int level;
	QString text;
};

struct RegisteredHotkey {
	QString name;
	QString description;
	obs_hotkey_func func;
	void *data;
	bool registered;
	QJsonArray bindings;
};

// Resets every piece of fake state to "no OBS activity".
void reset();

// Log
QList<LogLine> &logLines();
QStringList logTexts();

// Profile configuration: section/key -> value; set noProfile for a null config.
void setProfileValue(const char *section, const char *key, const QString &value);
void setNoProfile(bool none);

// Frontend state
void setRecordingActive(bool active);
void setStreamingActive(bool active);
void setRecordingPaused(bool paused);
// The replay buffer: whether it runs, the saves asked for, the file OBS
// names as its last replay (empty: none).
void setReplayBufferActive(bool active);
int replayBufferSaves();
void setLastReplay(const QString &path);
// Whether the recording output takes chapters (only Hybrid MP4 does), and
// the chapter names that obs_frontend_recording_add_chapter (OBS 30.2+) put in.
void setRecordingTakesChapters(bool takes);
QStringList &addedChapters();
void setMainWindow(void *window);
void setRefuseDock(bool refuse);
QList<void *> &addedDocks();
void emitFrontendEvent(obs_frontend_event event);
void emitFrontendSave(bool saving);
int eventCallbackCount();
int saveCallbackCount();

// Recording output. The frontend hands out the output set here (or none).
obs_output_t *createOutput(const QString &path, const QString &url = QString(), bool withSettings = true);
void destroyOutput(obs_output_t *output);
void setOutputPath(obs_output_t *output, const QString &path);
void setRecordingOutput(obs_output_t *output);
void setTotalFrames(obs_output_t *output, int frames);
void setOutputFrameRate(obs_output_t *output, double fps, bool hasVideo = true);
void setGlobalVideo(bool available, uint32_t fpsNum, uint32_t fpsDen);
int outputRefs(obs_output_t *output);
int fileChangedConnections(obs_output_t *output);
// Raises "file_changed" as the output thread would; next_file may be absent.
void emitFileChanged(obs_output_t *output, const QByteArray *nextFile);
// The video output's frame count (the frame on screen), the frontend's
// streaming output, an encoder shared by two outputs, and what the video
// encoder left out while paused.
void setVideoFrames(uint32_t frames);
void setStreamingOutput(obs_output_t *output);
void shareVideoEncoder(obs_output_t *a, obs_output_t *b);
void setPauseOffsetNs(obs_output_t *output, quint64 ns);
// The recording's video encoder headers (H.264), and whether it has audio
// (none unless set).
void setEncoderHeaders(obs_output_t *output, const QByteArray &headers);
void setOutputAudio(obs_output_t *output, bool withAudio);
// Raises an output signal with the output in its calldata ("activate",
// "pause", "unpause"), as the host does on the thread that caused it.
void emitOutputSignal(obs_output_t *output, const char *signal);
int outputSignalConnections(obs_output_t *output, const char *signal);

// Hotkeys
QList<RegisteredHotkey> &hotkeys();
void pressHotkey(obs_hotkey_id id, bool pressed);

// The scene that obs_frontend_get_current_scene gives (a null name: none).
void setCurrentScene(const QString &name);

// Module paths and locale
void setConfigFolder(const QString &folder);
// A text that stands above the locale files, whatever language is loaded.
void setLocaleText(const QString &key, const QString &text);
// The texts of data/locale/<locale>.ini.
QMap<QString, QString> localeFile(const QString &locale);
// A language in which every text is en-US's, marked ⟦like this⟧, so that a
// test sees which words came from the locale.
constexpr char pseudoLocale[] = "qps-ploc";
int liveLocaleLookups();

// Outstanding obs_data references (leak check).
int liveDataObjects();

// obs-websocket's plug-in API (off by default, as without obs-websocket).
struct VendorRequest {
	using Function = void (*)(obs_data_t *request, obs_data_t *response, void *priv);
	Function function = nullptr;
	void *priv = nullptr;
};
struct VendorEvent {
	QString type;
	QJsonObject data;
};
void setWebSocket(bool loaded);
QStringList vendorRequestTypes();
// Runs a registered request on the calling thread, as obs-websocket's
// workers do, and gives its response.
QJsonObject callVendorRequest(const QString &type, const QJsonObject &request);
QList<VendorEvent> &vendorEvents();
// "answer AddMarker", "event MarkerAdded", ...: answers and events in the
// order they left (see fake-host.cpp for when an answer leaves).
QStringList vendorWire();

} // namespace fake
