#include "dock/attention-colour.hpp"
#include "dock/marker-dock.hpp"
#include "dock/marker-list-view.hpp"
#include "dock/marker-list-delegate.hpp"
#include "dock/marker-list-model.hpp"
#include "dock/panel-words.hpp"
#include "host/module-text.hpp"
#include "model/time-text.hpp"

#include <QBrush>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace tallyhook {

namespace {

// The font's widest digit, so that a label or time measured with it is at
// least as wide as any with the same number of digits.
QChar widestDigit(const QFontMetrics &metrics)
{
	QChar widest = QLatin1Char('0');
	for (char digit = '1'; digit <= '9'; ++digit) {
		if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
			widest = QLatin1Char(digit);
	}
	return widest;
}

QString withDigits(QString text, QChar digit)
{
	for (QChar &c : text) {
		if (c.isDigit())
			c = digit;
	}
	return text;
}

// Width of a cell showing text, as the list's style lays a cell out.
int cellWidth(const QAbstractItemView *list, const QString &text)
{
	QStyleOptionViewItem option;
	option.initFrom(list);
	option.features |= QStyleOptionViewItem::HasDisplay;
	option.text = text;
	option.font = list->font();
	option.fontMetrics = QFontMetrics(option.font);
	option.textElideMode = Qt::ElideNone;
	return list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), list).width();
}

} // namespace

// The Entry, Start and End columns fit the widest text they can show, worked
// out from the highest label numbers and the latest time rather than by
// measuring every row: rows scrolled into view later must fit as well, and a
// marathon session has thousands of them.
void MarkerDock::fitListColumns()
{
	const int *highest = fitCounts;
	const qint64 latestMs = fitLatestMs;
	const QFontMetrics metrics(markerList->font());
	const QChar digit = widestDigit(metrics);

	QStringList entries;
	for (const MarkerType type : {MarkerType::Clip, MarkerType::Mark}) {
		const int count = highest[type == MarkerType::Mark ? 1 : 0];
		if (count > 0)
			entries << QStringLiteral("\u26A0 ") + withDigits(markerName(type, count), digit);
	}
	const QString time = withDigits(QStringLiteral("~") + formatTime(latestMs), digit);
	const QStringList columns[3] = {entries,
					{time, QStringLiteral("??:??:?\?")},
					{time, QStringLiteral("??:??:?\?"), text("Tallyhook.List.Open")}};
	// Most changes leave the widest texts as they were.
	const QStringList widest = columns[0] + columns[1];
	if (widest == fittedTexts)
		return;
	fittedTexts = widest;

	QHeaderView *header = markerList->header();
	for (int column = 0; column < 3; ++column) {
		int width = header->sectionSizeHint(column);
		for (const QString &text : columns[column]) {
			width = std::max(width, cellWidth(markerList, text));
		}
		if (header->sectionSize(column) != width)
			header->resizeSection(column, width);
	}
}

// The number of clips and of marks (the highest label numbers) and the
// latest time: after markers were only added, from them alone, else from the
// whole session.
void MarkerDock::countForFit(const std::vector<qint32> *onlyAdded)
{
	const Session &session = markers->session();
	const auto count = [this](const Marker &marker) {
		fitLatestMs = std::max({fitLatestMs, marker.start.ms, marker.end.ms});
		++fitCounts[marker.type == MarkerType::Mark ? 1 : 0];
	};
	if (onlyAdded && fitCounted) {
		for (const qint32 id : *onlyAdded) {
			if (const Marker *added = addedMarker(id))
				count(*added);
		}
		return;
	}
	fitCounts[0] = fitCounts[1] = 0;
	fitLatestMs = 0;
	for (const Marker &marker : session.markers)
		count(marker);
	fitCounted = true;
}

// A marker just added: added markers go to the end of the session's.
const Marker *MarkerDock::addedMarker(qint32 id) const
{
	const Session &session = markers->session();
	for (int i = int(session.markers.size()); i-- > 0;) {
		if (session.markers.at(i).id == id)
			return &session.markers.at(i);
	}
	return nullptr;
}

// Rows keep their attention colour in a theme of another lightness.
void MarkerDock::refreshListLook()
{
	if (auto *delegate = qobject_cast<MarkerListDelegate *>(markerList->itemDelegate()))
		delegate->forgetLooks();
	listModel->setAttentionBrush(QBrush(attentionColour(markerList->palette())));
	fittedTexts.clear();
	countForFit(nullptr);
	fitListColumns();
}

int MarkerDock::currentMarkerId() const
{
	const QModelIndex current = markerList->currentIndex();
	return current.isValid() ? listModel->markerId(current.row()) : 0;
}

// The list shows the session's markers, latest moment on top and markers
// without a known time above all. The current row stays on its marker
// wherever the marker moves, and goes when the marker does.
void MarkerDock::rebuildList()
{
	showList(true);
}

void MarkerDock::followList()
{
	showList(false);
}

void MarkerDock::showList(bool whole)
{
	const Session &session = markers->session();
	const int currentId = currentMarkerId();

	if (whole) {
		std::vector<LabelledMarker> wanted = markers->labelledMarkers();
		std::reverse(wanted.begin(), wanted.end());
		listModel->show(wanted);
	} else {
		listModel->follow(session, markers->displayOrder(), markers->lastChange());
	}

	// The model keeps the current row on a marker that kept its row; one
	// that moved is found again.
	if (currentId != 0 && currentMarkerId() != currentId) {
		const int row = listModel->rowOfMarker(currentId);
		QItemSelectionModel *selection = markerList->selectionModel();
		if (row < 0) {
			selection->clear();
		} else {
			selection->setCurrentIndex(listModel->index(row, 0),
						   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
		}
	}

	// A change that only added markers (a new mark, a START) leaves every
	// other marker as it was: the open clip is then one of the new ones or
	// the one before, and the columns need to fit only the new ones.
	const MarkerDelta *delta = whole ? nullptr : &markers->lastChange();
	const std::vector<qint32> *onlyAdded =
		delta && !delta->orderMoved && delta->changed.empty() && delta->removed.empty() ? &delta->added
												: nullptr;
	const auto showOpenClip = [&](int index) {
		const Marker &marker = session.markers.at(index);
		shownOpenClipIndex = index;
		shownOpenClipId = marker.id;
		const DisplayOrder &order = markers->displayOrder();
		const int position = order.positionOf(marker.id);
		if (position >= 0)
			shownOpenClipLabel = markerName(marker.type, order.at(session, size_t(position)).number);
	};
	if (onlyAdded) {
		for (const qint32 id : *onlyAdded) {
			const Marker *added = addedMarker(id);
			if (added && added->type == MarkerType::Clip && added->open)
				showOpenClip(int(added - session.markers.constData()));
		}
	} else {
		// At most one clip is open, and it is mostly the latest marker.
		shownOpenClipIndex = -1;
		for (int i = int(session.markers.size()); i-- > 0;) {
			const Marker &marker = session.markers.at(i);
			if (marker.type == MarkerType::Clip && marker.open) {
				showOpenClip(i);
				break;
			}
		}
	}

	countForFit(onlyAdded);
	fitListColumns();

	const bool hasCurrent = markerList->currentIndex().isValid();
	editButton->setEnabled(hasCurrent);
	deleteButton->setEnabled(hasCurrent);
	followPreview(whole);

	refreshStatus();
}

} // namespace tallyhook
