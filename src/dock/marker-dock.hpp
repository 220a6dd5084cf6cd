#pragma once

#include "export/export-formats.hpp"
#include "session/marker-session.hpp"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLayout;
class QPushButton;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace tallyhook {

class ClipFilesJob;
class ClipFilesRow;
struct ClipFilesResult;
class LiveClips;
class MarkerListModel;
class MarkerListView;
class PictureLoader;
class PicturePreview;
class ReviewPageJob;
struct ReviewPageResult;
class QuickNoteRow;
class WrappedLine;

// The clip-markers panel: a view of the session and of the clip files being
// cut, which the module owns and which outlive it. It shows the session, hands it what the user does, and
// runs the popups and dialogs that ask the user. Its widgets carry object
// names, by which tests find them.
class MarkerDock : public QWidget {
	Q_OBJECT

public:
	MarkerDock(MarkerSession &session, ClipFilesJob &clipFiles, LiveClips &liveClips, QWidget *parent = nullptr);
	~MarkerDock() override;

	// What the buttons and the list do; each may open popups.
	void startPressed();
	void endPressed();
	void markPressed();
	void editSelected();
	void deleteSelected();
	void editSessionNotes();
	void editQuickNotes();
	void chooseCustomFolder();

	// What the panel shows.
	void refreshStatus();
	// The list anew, from the whole session.
	void rebuildList();
	// The list after a commit: the rows that the change touched.
	void followList();
	void showMessage(const QString &text);
	void showSessionMessage(const SessionMessage &news);
	// The pictures of the markers in the list's tooltips, the preview of
	// the selected marker and the edit dialog, from the module's loader
	// (none without it).
	void setPictures(PictureLoader *loader);

private:
	void showList(bool whole);
	void buildWidgets();
	void buildExportButton();
	void buildQuickNotes();
	void refreshQuickNotes();
	void connectController();
	void orderTabsByLayout();
	void setEndPulseColor(const QVariant &value);

	QString popupQuestion(const QString &what, qint64 ms) const;
	const Marker *openClipForStatus(QString *label) const;
	void fitListColumns();
	void countForFit(const std::vector<qint32> *onlyAdded);
	const Marker *addedMarker(qint32 id) const;
	int currentMarkerId() const;
	void refreshListLook();
	void refreshSettings();
	void refreshLocation();
	void refreshExportButton();
	void exportMarkers(ExportFormat format);
	void buildClipFiles();
	void refreshClipFilesAction();
	void cutClipFiles();
	void clipFilesFinished(const ClipFilesResult &result);
	// Clip files while the recording goes on (dock-live-clips.cpp).
	void buildLiveClips(QLayout *layout);
	void followLiveClips();
	void showClipFile(int markerId);
	void showCutAnswer(int markerId, int answer);
	void clipMenu(const QPoint &at);
	QString picturesRecording() const;
	void refreshPictureToolTip(const QString &recording, qint64 ms);
	// The selected marker's pictures below the list (dock-preview.cpp).
	QCheckBox *buildPreview();
	void refreshPreview();
	void followPreview(bool whole);
	void previewPictureReady(const QString &recording, qint64 ms);
	void writeReviewPage();
	void reviewPageFinished(const ReviewPageResult &result);
	void openNotesFile();
	void openNotesFolder();

	MarkerSession *markers = nullptr;

	QLabel *statusLabel = nullptr;
	QLabel *detailLabel = nullptr;
	QPushButton *startButton = nullptr;
	QPushButton *endButton = nullptr;
	QPushButton *markButton = nullptr;
	QVariantAnimation *endPulse = nullptr;
	QCheckBox *timeOnSaveCheck = nullptr;
	QuickNoteRow *quickNoteRow = nullptr;
	QPushButton *quickNotesButton = nullptr;
	MarkerListView *markerList = nullptr;
	MarkerListModel *listModel = nullptr;
	QPushButton *editButton = nullptr;
	QPushButton *deleteButton = nullptr;
	QPushButton *sessionNotesButton = nullptr;
	WrappedLine *messageLine = nullptr;
	QLabel *messageLabel = nullptr;
	QLabel *locationLabel = nullptr;
	QPushButton *openFileButton = nullptr;
	QPushButton *openFolderButton = nullptr;
	QPushButton *exportButton = nullptr;
	QAction *clipFilesAction = nullptr;
	QAction *reviewPageAction = nullptr;
	PictureLoader *pictureLoader = nullptr;
	PicturePreview *picturePreview = nullptr;
	QTimer *previewRetry = nullptr;
	// The marker the preview shows, 0 none.
	int previewMarkerId = 0;
	ReviewPageJob *reviewJob = nullptr;
	ClipFilesJob *clipFilesJob;
	LiveClips *liveClips;
	QCheckBox *cutAtEndCheck = nullptr;
	ClipFilesRow *clipFilesRow = nullptr;
	QString clipFilesFolder;
	QPushButton *saveLocationButton = nullptr;
	QAction *sameFolderAction = nullptr;
	QAction *customFolderAction = nullptr;
	QTimer *tickTimer = nullptr;
	QTimer *messageTimer = nullptr;

	// The open clip as the last list rebuild found it (every change of the
	// markers ends with one), so that the 250 ms status tick does not walk a
	// marathon session's markers four times a second.
	int shownOpenClipIndex = -1;
	qint32 shownOpenClipId = 0;
	QString shownOpenClipLabel;
	// The widest texts the list's columns were last sized for.
	QStringList fittedTexts;
	// What they were worked out from: the clips and marks counted, and the
	// latest time.
	int fitCounts[2] = {0, 0};
	qint64 fitLatestMs = 0;
	bool fitCounted = false;
};

} // namespace tallyhook
