#include "dock/marker-dock.hpp"
#include "clips/clip-files-job.hpp"
#include "dock/attention-colour.hpp"
#include "dock/clip-files-row.hpp"
#include "dock/list-key-filter.hpp"
#include "dock/marker-list-delegate.hpp"
#include "dock/marker-list-model.hpp"
#include "dock/flow-layout.hpp"
#include "dock/quick-note-row.hpp"
#include "dock/marker-list-view.hpp"
#include "dock/picture-preview.hpp"
#include "dock/wrapped-line.hpp"
#include "live-clips/live-clips.hpp"
#include "host/module-text.hpp"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QColor>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tallyhook {

MarkerDock::MarkerDock(MarkerSession &session, ClipFilesJob &clipFiles, LiveClips &live, QWidget *parent)
	: QWidget(parent), markers(&session), clipFilesJob(&clipFiles), liveClips(&live)
{
	// The panel paints its own background: a line or the list's scroll bar
	// that changes at every marker then repaints the panel under it, not the
	// dock's frame, title and the main window as well.
	setAutoFillBackground(true);
	buildWidgets();

	tickTimer = new QTimer(this);
	tickTimer->setObjectName(QStringLiteral("tick"));
	tickTimer->setInterval(250);
	connect(tickTimer, &QTimer::timeout, this, &MarkerDock::refreshStatus);
	tickTimer->start();

	messageTimer = new QTimer(this);
	messageTimer->setObjectName(QStringLiteral("messageTimer"));
	messageTimer->setSingleShot(true);
	connect(messageTimer, &QTimer::timeout, messageLabel, &QLabel::clear);

	connectController();
	followLiveClips();
	refreshSettings();
	rebuildList();
	refreshStatus();
	refreshLocation();
	orderTabsByLayout();
}

MarkerDock::~MarkerDock()
{
	// The list's rows go with its widget, after this object is no longer a
	// MarkerDock: nothing of ours may hear of it.
	listModel->disconnect(this);
	markers->disconnect(this);
	clipFilesJob->disconnect(this);
	liveClips->disconnect(this);
}

void MarkerDock::connectController()
{
	connect(markers, &MarkerSession::sessionStarted, this, &MarkerDock::rebuildList);
	connect(markers, &MarkerSession::markersChanged, this, &MarkerDock::followList);
	connect(markers, &MarkerSession::locationChanged, this, &MarkerDock::refreshLocation);
	connect(markers, &MarkerSession::pauseChanged, this, &MarkerDock::refreshStatus);
	connect(markers, &MarkerSession::message, this, &MarkerDock::showSessionMessage);
	connect(markers, &MarkerSession::exiting, tickTimer, &QTimer::stop);
	connect(markers, &MarkerSession::settingsChanged, this, &MarkerDock::refreshSettings);
}

void MarkerDock::buildWidgets()
{
	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(6, 6, 6, 6);

	// The wrapped lines take the panel's width and do not ask for one; new
	// text lays out the panel only when a line needs another height (the
	// status line's clock changes every second).
	auto *statusLine = new WrappedLine(this);
	statusLabel = statusLine->label();
	statusLabel->setObjectName(QStringLiteral("status"));
	QFont boldFont = statusLabel->font();
	boldFont.setBold(true);
	statusLabel->setFont(boldFont);
	layout->addWidget(statusLine);

	auto *detailLine = new WrappedLine(this);
	detailLabel = detailLine->label();
	detailLabel->setObjectName(QStringLiteral("detail"));
	layout->addWidget(detailLine);

	auto *markRow = new QHBoxLayout();
	const auto markingButton = [this, markRow](const char *name, const char *label, const char *tip) {
		auto *button = new QPushButton(text(label), this);
		button->setObjectName(QString::fromLatin1(name));
		button->setToolTip(text(tip));
		button->setMinimumHeight(32);
		markRow->addWidget(button);
		return button;
	};
	startButton = markingButton("start", "Tallyhook.Panel.Start", "Tallyhook.Panel.Start.Tip");
	endButton = markingButton("end", "Tallyhook.Panel.End", "Tallyhook.Panel.End.Tip");
	markButton = markingButton("mark", "Tallyhook.Panel.Mark", "Tallyhook.Panel.Mark.Tip");
	layout->addLayout(markRow);
	connect(startButton, &QPushButton::clicked, this, &MarkerDock::startPressed);
	connect(endButton, &QPushButton::clicked, this, &MarkerDock::endPressed);
	connect(markButton, &QPushButton::clicked, this, &MarkerDock::markPressed);

	// One click, one marker with the note: shown only while there are quick notes.
	buildQuickNotes();
	layout->addWidget(quickNoteRow);

	// END pulses from a dark red to a brighter one and back while a clip is open.
	endPulse = new QVariantAnimation(this);
	endPulse->setObjectName(QStringLiteral("endPulse"));
	endPulse->setDuration(1800);
	endPulse->setLoopCount(-1);
	endPulse->setEasingCurve(QEasingCurve::InOutSine);
	endPulse->setKeyValueAt(0.0, QColor(140, 40, 40));
	endPulse->setKeyValueAt(0.5, QColor(200, 62, 52));
	endPulse->setKeyValueAt(1.0, QColor(140, 40, 40));
	connect(endPulse, &QVariantAnimation::valueChanged, this, &MarkerDock::setEndPulseColor);

	timeOnSaveCheck = new QCheckBox(text("Tallyhook.Panel.TimeOnSave"), this);
	timeOnSaveCheck->setObjectName(QStringLiteral("timeOnSave"));
	timeOnSaveCheck->setToolTip(text("Tallyhook.Panel.TimeOnSave.Tip"));
	// The button goes below the check box when the panel is too narrow for both.
	auto *settingsRow = new QWidget(this);
	auto *settingsFlow = new FlowLayout(settingsRow, layout->spacing());
	settingsFlow->addWidget(timeOnSaveCheck);
	settingsFlow->addWidget(quickNotesButton);
	layout->addWidget(settingsRow);
	connect(timeOnSaveCheck, &QCheckBox::toggled, this, [this](bool checked) { markers->setTimeOnSave(checked); });
	// "Cut each clip when it ends", and "Show pictures" beside it where the
	// panel is wide enough.
	auto *clipsRow = new QWidget(this);
	auto *clipsFlow = new FlowLayout(clipsRow, layout->spacing());
	buildLiveClips(clipsFlow);
	layout->addWidget(clipsRow);

	markerList = new MarkerListView(this);
	markerList->setObjectName(QStringLiteral("markers"));
	listModel = new MarkerListModel(markerList);
	markerList->setModel(listModel);
	auto *delegate = new MarkerListDelegate(markerList);
	delegate->setStripes(true);
	markerList->setItemDelegate(delegate);
	listModel->setAttentionBrush(QBrush(attentionColour(markerList->palette())));
	markerList->setSelectionMode(QAbstractItemView::SingleSelection);
	markerList->setSelectionBehavior(QAbstractItemView::SelectRows);
	markerList->setEditTriggers(QAbstractItemView::NoEditTriggers);
	QHeaderView *header = markerList->header();
	// Sized by fitListColumns to the widest text a column can show: measuring
	// every row after every change stalls the panel in a long session, and
	// measuring only the rows on screen cuts off those scrolled in later.
	for (int column = 0; column < 3; ++column)
		header->setSectionResizeMode(column, QHeaderView::Fixed);
	// The note takes what is left, however little: a narrow dock cuts it
	// short (the tooltip has it whole) rather than scrolling sideways. A
	// stretched last section would not shrink below its default size.
	header->setStretchLastSection(false);
	header->setSectionResizeMode(3, QHeaderView::Stretch);
	markerList->installEventFilter(new ListKeyFilter(
		markerList, [this] { editSelected(); }, [this] { deleteSelected(); }, [this] { refreshListLook(); }));
	// The selected marker's pictures right below the list. The space
	// between them is the pictures' own margin, so that where the panel is
	// low and they give way to the list, no spacing is left of them.
	auto *listAndPictures = new QVBoxLayout();
	listAndPictures->setSpacing(0);
	listAndPictures->addWidget(markerList, 1);
	// Its check box goes with the other settings.
	clipsFlow->addWidget(buildPreview());
	picturePreview->setContentsMargins(0, layout->spacing(), 0, 0);
	listAndPictures->addWidget(picturePreview);
	layout->addLayout(listAndPictures, 1);

	auto *editRow = new QHBoxLayout();
	editButton = new QPushButton(text("Tallyhook.Panel.Edit"), this);
	editButton->setObjectName(QStringLiteral("edit"));
	editButton->setEnabled(false);
	deleteButton = new QPushButton(text("Tallyhook.Panel.Delete"), this);
	deleteButton->setObjectName(QStringLiteral("delete"));
	deleteButton->setEnabled(false);
	sessionNotesButton = new QPushButton(text("Tallyhook.Panel.RecordingNotes"), this);
	sessionNotesButton->setObjectName(QStringLiteral("sessionNotes"));
	sessionNotesButton->setToolTip(text("Tallyhook.Panel.SessionNotes.Tip"));
	editRow->addWidget(editButton);
	editRow->addWidget(deleteButton);
	editRow->addStretch();
	editRow->addWidget(sessionNotesButton);
	layout->addLayout(editRow);
	connect(markerList, &QAbstractItemView::doubleClicked, this, [this] { editSelected(); });
	connect(markerList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
		const bool selected = markerList->selectionModel()->hasSelection();
		editButton->setEnabled(selected);
		deleteButton->setEnabled(selected);
	});
	connect(sessionNotesButton, &QPushButton::clicked, this, &MarkerDock::editSessionNotes);
	connect(editButton, &QPushButton::clicked, this, &MarkerDock::editSelected);
	connect(deleteButton, &QPushButton::clicked, this, &MarkerDock::deleteSelected);

	// Shown only while clip files are cut.
	buildClipFiles();
	layout->addWidget(clipFilesRow);

	// A place of its own that a message coming or going leaves as it is: a
	// new layout of the panel in OBS lays out the whole main window.
	messageLine = new WrappedLine(this);
	messageLabel = messageLine->label();
	messageLabel->setObjectName(QStringLiteral("message"));
	messageLine->keepOneLine();
	layout->addWidget(messageLine);

	locationLabel = new QLabel(this);
	locationLabel->setObjectName(QStringLiteral("location"));
	locationLabel->setWordWrap(true);
	locationLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
	layout->addWidget(locationLabel);

	auto *locationRow = new QHBoxLayout();
	openFileButton = new QPushButton(text("Tallyhook.Panel.OpenFile"), this);
	openFileButton->setObjectName(QStringLiteral("openFile"));
	openFileButton->setToolTip(text("Tallyhook.Panel.OpenFile.Tip"));
	openFolderButton = new QPushButton(text("Tallyhook.Panel.OpenFolder"), this);
	openFolderButton->setObjectName(QStringLiteral("openFolder"));
	openFolderButton->setToolTip(text("Tallyhook.Panel.OpenFolder.Tip"));
	saveLocationButton = new QPushButton(text("Tallyhook.Panel.SaveLocation"), this);
	saveLocationButton->setObjectName(QStringLiteral("saveLocation"));
	auto *menu = new QMenu(saveLocationButton);
	sameFolderAction = menu->addAction(text("Tallyhook.Panel.SameFolder"));
	sameFolderAction->setObjectName(QStringLiteral("sameFolder"));
	customFolderAction = menu->addAction(text("Tallyhook.Panel.ChooseFolder"));
	customFolderAction->setObjectName(QStringLiteral("customFolder"));
	sameFolderAction->setCheckable(true);
	customFolderAction->setCheckable(true);
	auto *group = new QActionGroup(menu);
	group->addAction(sameFolderAction);
	group->addAction(customFolderAction);
	saveLocationButton->setMenu(menu);
	locationRow->addWidget(openFileButton);
	locationRow->addWidget(openFolderButton);
	buildExportButton();
	locationRow->addWidget(exportButton);
	locationRow->addStretch();
	locationRow->addWidget(saveLocationButton);
	layout->addLayout(locationRow);
	connect(sameFolderAction, &QAction::triggered, markers, &MarkerSession::useRecordingFolder);
	connect(customFolderAction, &QAction::triggered, this, &MarkerDock::chooseCustomFolder);
	connect(openFileButton, &QPushButton::clicked, this, &MarkerDock::openNotesFile);
	connect(openFolderButton, &QPushButton::clicked, this, &MarkerDock::openNotesFolder);
}

namespace {

void collectTabStops(const QLayout *layout, QList<QWidget *> &stops)
{
	for (int i = 0; i < layout->count(); ++i) {
		QLayoutItem *item = layout->itemAt(i);
		if (QWidget *widget = item->widget()) {
			if (widget->focusPolicy() & Qt::TabFocus)
				stops.append(widget);
			else if (const QLayout *inner = widget->layout())
				collectTabStops(inner, stops); // a row of its own
		} else if (const QLayout *inner = item->layout()) {
			collectTabStops(inner, stops);
		}
	}
}

} // namespace

// Tab goes through the panel top to bottom and left to right, as it is laid
// out, whatever order the widgets were made in.
void MarkerDock::orderTabsByLayout()
{
	QList<QWidget *> stops;
	collectTabStops(layout(), stops);
	for (int i = 1; i < stops.size(); ++i)
		setTabOrder(stops.at(i - 1), stops.at(i));
}

void MarkerDock::setEndPulseColor(const QVariant &value)
{
	const QColor color = value.value<QColor>();
	endButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; "
						"border: 1px solid %2; border-radius: 4px; }")
					 .arg(color.name(QColor::HexRgb), color.lighter(140).name(QColor::HexRgb)));
}

} // namespace tallyhook
