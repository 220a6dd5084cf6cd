#include "marker-dock.hpp"
#include "time-text.hpp"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

const QColor attentionColour(230, 160, 40);

constexpr int shownMarkerRole = Qt::UserRole + 1;

// Everything of a marker that its row depends on, in a form that is cheap to
// build and compare: unchanged markers are found without building their texts.
QByteArray rowSignature(const LabelledMarker &entry)
{
	const Marker &m = *entry.marker;
	const qint64 numbers[] = {m.type,        entry.number, m.start.quality, m.start.ms,
				  m.end.quality, m.end.ms,     m.open,          m.start.note.size()};
	QByteArray signature;
	signature.reserve(int(sizeof(numbers)) + 2 * (m.start.note.size() + m.end.note.size()));
	signature.append(reinterpret_cast<const char *>(numbers), int(sizeof(numbers)));
	signature.append(reinterpret_cast<const char *>(m.start.note.constData()), 2 * m.start.note.size());
	signature.append(reinterpret_cast<const char *>(m.end.note.constData()), 2 * m.end.note.size());
	return signature;
}

// What one row shows.
struct RowContent {
	int id;
	QString texts[4];
	QString toolTip;
	bool coloured[4];

	void showIn(QTreeWidgetItem *item) const
	{
		const QBrush attention(attentionColour);
		item->setData(0, MarkerDock::markerIdRole, id);
		for (int column = 0; column < 4; ++column) {
			item->setText(column, texts[column]);
			item->setToolTip(column, toolTip);
			item->setData(column, Qt::ForegroundRole, coloured[column] ? QVariant(attention) : QVariant());
		}
	}
};

QString noteText(const Marker &marker)
{
	if (marker.type == Mark)
		return marker.start.note;
	if (marker.start.note.isEmpty())
		return marker.end.note;
	if (marker.end.note.isEmpty())
		return marker.start.note;
	return marker.start.note + QStringLiteral(" \u2192 ") + marker.end.note;
}

RowContent rowContent(const LabelledMarker &entry)
{
	const Marker &marker = *entry.marker;
	const QStringList issues = marker.issues();
	const QString note = noteText(marker);

	RowContent row;
	row.id = marker.id;
	row.texts[0] = entry.label();
	if (!issues.isEmpty())
		row.texts[0].prepend(QStringLiteral("\u26A0 "));
	row.texts[1] = timePointText(marker.start);
	if (marker.type == Clip)
		row.texts[2] = marker.open ? QStringLiteral("(open)") : timePointText(marker.end);
	row.texts[3] = note.isEmpty() ? QStringLiteral("(no note)") : note;

	const bool attention = !issues.isEmpty();
	if (attention)
		row.toolTip = QStringLiteral("Needs attention: %1\nDouble-click to edit.").arg(issues.join(", "));
	row.coloured[0] = attention;
	row.coloured[1] =
		attention && (issues.contains(QStringLiteral("no start")) || marker.start.quality == Estimated);
	row.coloured[2] = attention && (issues.contains(QStringLiteral("no end")) || marker.end.quality == Estimated);
	row.coloured[3] = attention && note.isEmpty();
	return row;
}

} // namespace

// The list shows the session's markers, latest moment on top and markers
// without a known time above all. A marathon session has thousands of rows
// and most stay the same from one change to the next, so rows whose marker is
// unchanged are kept rather than built anew; the result is the same as
// clearing the list and filling it again.
void MarkerDock::rebuildList()
{
	const QTreeWidgetItem *current = markerTree->currentItem();
	const int currentId = current ? current->data(0, markerIdRole).toInt() : -1;

	std::vector<LabelledMarker> wanted = session.labelledMarkers();
	std::reverse(wanted.begin(), wanted.end());

	QTreeWidgetItem *root = markerTree->invisibleRootItem();
	const auto update = [&](QTreeWidgetItem *item, const LabelledMarker &entry) {
		const QByteArray signature = rowSignature(entry);
		if (item->data(0, shownMarkerRole).toByteArray() == signature)
			return;
		rowContent(entry).showIn(item);
		item->setData(0, shownMarkerRole, signature);
	};
	const int count = int(wanted.size());
	bool sameOrder = root->childCount() == count;
	for (int i = 0; sameOrder && i < count; ++i)
		sameOrder = root->child(i)->data(0, markerIdRole).toInt() == wanted.at(i).marker->id;

	QTreeWidgetItem *currentRow = nullptr;
	if (sameOrder) {
		for (int i = 0; i < count; ++i) {
			QTreeWidgetItem *item = root->child(i);
			update(item, wanted.at(i));
			if (wanted.at(i).marker->id == currentId)
				currentRow = item;
		}
	} else {
		// Take every row out, then put back the ones still wanted, in order.
		QHash<int, QTreeWidgetItem *> kept;
		const QList<QTreeWidgetItem *> old = root->takeChildren();
		kept.reserve(old.size());
		for (QTreeWidgetItem *item : old)
			kept.insert(item->data(0, markerIdRole).toInt(), item);

		QList<QTreeWidgetItem *> rows;
		rows.reserve(count);
		for (const LabelledMarker &entry : wanted) {
			QTreeWidgetItem *item = kept.take(entry.marker->id);
			if (!item)
				item = new QTreeWidgetItem();
			update(item, entry);
			rows.append(item);
			if (entry.marker->id == currentId)
				currentRow = item;
		}
		qDeleteAll(kept);
		markerTree->addTopLevelItems(rows);
	}

	shownOpenClipIndex = -1;
	for (int i = 0; i < session.markers.size(); ++i) {
		const Marker &marker = session.markers.at(i);
		if (marker.type == Clip && marker.open) {
			shownOpenClipIndex = i;
			shownOpenClipId = marker.id;
			for (const LabelledMarker &entry : wanted) {
				if (entry.marker == &marker)
					shownOpenClipLabel = entry.label();
			}
			break;
		}
	}

	if (currentRow)
		markerTree->setCurrentItem(currentRow);
	else
		markerTree->setCurrentItem(nullptr);

	const bool hasCurrent = markerTree->currentItem() != nullptr;
	editButton->setEnabled(hasCurrent);
	deleteButton->setEnabled(hasCurrent);

	refreshStatus();
}
