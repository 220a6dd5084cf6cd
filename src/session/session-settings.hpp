#pragma once

#include "host/obs-host.hpp"
#include "model/session.hpp"

#include <QString>

namespace tallyhook {

// The panel's settings (a folder of the user's own for the notes files,
// whether a popup's time is taken at Save, whether a clip's file is cut at its END, whether the panel shows the
// selected marker's pictures) and where they put a session's
// notes file. Read from the settings file at load, written back at every save.
class SessionSettings {
public:
	bool useCustomFolder() const { return customFolderOn; }
	QString customFolder() const { return chosenFolder; }
	bool timeOnSave() const { return saveTime; }
	// "Cut each clip when it ends": a clip's file is cut at its END.
	bool cutClipsWhenTheyEnd() const { return cutAtEnd; }
	// The panel shows the selected marker's pictures below the list (on
	// unless the user turned it off).
	bool showPictures() const { return !hidePictures; }

	void setTimeOnSave(bool on) { saveTime = on; }
	void setCutClipsWhenTheyEnd(bool on) { cutAtEnd = on; }
	void setShowPictures(bool on) { hidePictures = !on; }
	void useRecordingFolder() { customFolderOn = false; }
	void useFolder(const QString &folder);

	void load(obs_data_t *settings);
	void save(obs_data_t *settings) const;

	// The folder that the profile records into, or the user's videos folder.
	static QString profileRecordingFolder();
	// Where a recording's notes go: the chosen folder when one is in use.
	QString notesFolder(const QString &recordingPath) const;
	// Where they go without a chosen folder: beside the recording.
	QString defaultNotesFolder(const QString &recordingPath) const;
	// A free path for the session's notes in notesFolder, or in the folder given.
	QString notesFilePath(const Session &session) const;
	static QString notesFilePathIn(const Session &session, const QString &folder);
	// Whether a notes file lies in the chosen folder.
	bool inCustomFolder(const QString &notesPath) const;

private:
	bool customFolderOn = false;
	QString chosenFolder;
	bool saveTime = false;
	bool cutAtEnd = false;
	bool hidePictures = false;
};

} // namespace tallyhook
