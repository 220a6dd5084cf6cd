// Any bytes as the module's settings file, read and written by the real libobs
// (obs_data) through the module's own load and save: nothing may crash, the
// file saved afterwards is a JSON object with the panel's keys and types, and
// loading that file and saving again writes the same bytes.
//
// The hotkey bindings are OBS's own: without a display OBS has no hotkey
// system, so their entries are left out here.

#include "plugin/hotkeys.hpp"
#include "plugin/settings-file.hpp"
#include "session/marker-session.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <util/base.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tallyhook;

namespace {

QByteArray settingsPath;
MarkerSession *session = nullptr;
Hotkeys *hotkeys = nullptr;

void quietLog(int, const char *, va_list, void *) {}

QByteArray readAll(const QByteArray &path)
{
	QFile file(QString::fromUtf8(path));
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QByteArray &path, const uint8_t *data, size_t size)
{
	QFile file(QString::fromUtf8(path));
	if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
	    file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
		abort();
}

[[noreturn]] void fail(const char *what, const QByteArray &saved)
{
	fprintf(stderr, "%s; the saved file reads:\n%s\n", what, saved.constData());
	abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	static int argc = 1;
	static char name[] = "fuzz-settings-file";
	static char *argv[] = {name, nullptr};
	qputenv("QT_QPA_PLATFORM", "offscreen");
	new QApplication(argc, argv);
	base_set_log_handler(quietLog, nullptr);
	static QTemporaryDir folder; // removed at exit
	settingsPath = folder.filePath(QStringLiteral("settings.json")).toUtf8();
	session = new MarkerSession;
	hotkeys = new Hotkeys(*session);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Each input alone: no backup left by an earlier save stands in for it.
	QFile::remove(QString::fromUtf8(settingsPath + ".bak"));
	writeAll(settingsPath, data, size);

	load_settings_file(settingsPath.constData(), *session, *hotkeys);
	if (!save_settings_file(settingsPath.constData(), *session, *hotkeys))
		fail("the settings could not be saved", QByteArray());
	const QByteArray saved = readAll(settingsPath);

	QJsonParseError error;
	const QJsonDocument document = QJsonDocument::fromJson(saved, &error);
	if (error.error != QJsonParseError::NoError || !document.isObject())
		fail("the saved settings are not a JSON object", saved);
	const QJsonObject object = document.object();
	if (!object.value(QStringLiteral("use_custom_folder")).isBool() ||
	    !object.value(QStringLiteral("custom_folder")).isString() ||
	    !object.value(QStringLiteral("time_on_save")).isBool() ||
	    !object.value(QStringLiteral("cut_clips_when_they_end")).isBool() ||
	    !object.value(QStringLiteral("hide_pictures")).isBool())
		fail("the saved settings lack a panel key or have a wrong type", saved);
	// The quick notes as a list may hold them: at most 20, each a text of one
	// line of at most 200 characters, none blank, none twice, a known kind.
	if (!object.value(QStringLiteral("quick_notes")).isArray() ||
	    !object.value(QStringLiteral("mark_scene_changes")).isBool() ||
	    !object.value(QStringLiteral("mark_pauses")).isBool())
		fail("the saved settings lack a quick notes key or have a wrong type", saved);
	const QJsonArray notes = object.value(QStringLiteral("quick_notes")).toArray();
	if (notes.size() > 20)
		fail("more than 20 quick notes were saved", saved);
	QSet<QString> texts;
	for (const QJsonValue &note : notes) {
		const QString text = note.toObject().value(QStringLiteral("text")).toString();
		const QString kind = note.toObject().value(QStringLiteral("kind")).toString();
		if (text.isEmpty() || text != text.trimmed() || text.contains(QLatin1Char('\n')) ||
		    text.contains(QLatin1Char('\r')) || text.toUcs4().size() > 200 || texts.contains(text) ||
		    (kind != QLatin1String("mark") && kind != QLatin1String("start")))
			fail("a quick note was saved that no list may hold", saved);
		texts.insert(text);
	}
	if (object.value(QStringLiteral("use_custom_folder")).toBool() &&
	    object.value(QStringLiteral("custom_folder")).toString().isEmpty())
		fail("a custom folder is in use without a folder", saved);

	load_settings_file(settingsPath.constData(), *session, *hotkeys);
	if (!save_settings_file(settingsPath.constData(), *session, *hotkeys) || readAll(settingsPath) != saved)
		fail("loading the saved settings and saving again changed them", saved);
	return 0;
}
