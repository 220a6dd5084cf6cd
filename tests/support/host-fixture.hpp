#pragma once

// Shared set-up of the session and panel tests: a fake host with a recording
// output at a known frame rate, real files in a temporary folder, and the
// session that is tested (on its own, or inside the panel).

#include "session/marker-session.hpp"
#include "tests/fake-host/fake-host.hpp"
#include "tests/support/session-builder.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace tallyhook {

class HostFixture {
public:
	HostFixture(const HostFixture &) = delete;
	HostFixture &operator=(const HostFixture &) = delete;

	QString folder() const { return temp.path(); }
	QString path(const QString &name) const { return QDir(temp.path()).filePath(name); }

	MarkerSession &session() { return *tested; }

	// Starts a recording of the given file through the frontend event.
	void startRecording(const QString &fileName = QStringLiteral("rec.mkv"))
	{
		fake::setRecordingOutput(output);
		fake::setRecordingActive(true);
		setOutputPath(path(fileName));
		setSeconds(0);
		tested->handleFrontendEvent(OBS_FRONTEND_EVENT_RECORDING_STARTED);
	}

	void setOutputPath(const QString &fullPath) { fake::setOutputPath(output, fullPath); }

	// Moves the recording output to the given position (at 30 fps).
	void setSeconds(double seconds) { fake::setTotalFrames(output, int(seconds * 30.0 + 0.5)); }

	// An empty file of that name in the folder; one where a folder is
	// expected blocks every path below it.
	bool makeFile(const QString &name) const
	{
		QFile file(path(name));
		return file.open(QIODevice::WriteOnly);
	}

	// Waits until the session's notes writer has done what it was given, and
	// its results are told.
	void settle() { QVERIFY(tested->flushNotes(10000)); }

	// A file as it is once the notes writer has settled.
	QByteArray read(const QString &file)
	{
		settle();
		QFile f(file);
		return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
	}

	QTemporaryDir temp;
	obs_output_t *output = nullptr;

protected:
	HostFixture()
	{
		fake::reset();
		fake::setProfileValue("Output", "Mode", QStringLiteral("Advanced"));
		fake::setProfileValue("AdvOut", "RecFilePath", folder());
		output = fake::createOutput(QString());
		fake::setOutputFrameRate(output, 30.0);
	}

	~HostFixture() { fake::destroyOutput(output); }

	void test(MarkerSession &session) { tested = &session; }

private:
	MarkerSession *tested = nullptr;
};

} // namespace tallyhook
