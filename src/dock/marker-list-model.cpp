#include "dock/marker-list-model.hpp"
#include "dialogs/reason-words.hpp"
#include "dock/panel-words.hpp"
#include "host/module-text.hpp"
#include "model/time-text.hpp"

#include <algorithm>
#include <iterator>

namespace tallyhook {

// What one row shows.
struct MarkerListModel::Texts {
	QString cells[columns];
	QString toolTip;
	bool coloured[columns];
};

namespace {

// The whole note, which a narrow list cuts short, the reasons why a time is
// not exact, and what needs attention. Rich text, so that a long note wraps.
QString rowToolTip(const Marker &marker, const QString &note, const QList<MarkerIssue> &issues)
{
	QStringList lines{note};
	if (!marker.start.reason.isEmpty())
		lines << text("Tallyhook.List.StartReason").arg(reasonWords(marker.start.reason));
	if (marker.type == MarkerType::Clip && !marker.end.reason.isEmpty())
		lines << text("Tallyhook.List.EndReason").arg(reasonWords(marker.end.reason));
	if (!issues.isEmpty())
		lines << text("Tallyhook.List.NeedsAttention").arg(issueWords(issues));
	lines << text("Tallyhook.List.DoubleClickToEdit");
	return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>")
		.arg(lines.join(QLatin1Char('\n')).toHtmlEscaped());
}

} // namespace

MarkerListModel::MarkerListModel(QObject *parent) : QAbstractTableModel(parent) {}

MarkerListModel::~MarkerListModel() = default;

const MarkerListModel::Texts &MarkerListModel::textsOf(const Row &row) const
{
	if (row.texts)
		return *row.texts;

	const Marker &marker = row.marker;
	const QList<MarkerIssue> issues = marker.issues();
	const QString note = marker.noteText();
	const bool attention = !issues.isEmpty();

	auto texts = std::make_unique<Texts>();
	texts->cells[0] = markerName(marker.type, row.number);
	if (attention)
		texts->cells[0].prepend(QStringLiteral("\u26A0 "));
	texts->cells[1] = timePointText(marker.start);
	if (marker.type == MarkerType::Clip)
		texts->cells[2] = marker.open ? text("Tallyhook.List.Open") : timePointText(marker.end);
	texts->cells[3] = note.isEmpty() ? text("Tallyhook.List.NoNote") : note;
	texts->toolTip = rowToolTip(marker, texts->cells[3], issues);
	texts->coloured[0] = attention;
	texts->coloured[1] =
		attention && (issues.contains(MarkerIssue::NoStart) || marker.start.quality == TimeQuality::Estimated);
	texts->coloured[2] =
		attention && (issues.contains(MarkerIssue::NoEnd) || marker.end.quality == TimeQuality::Estimated);
	texts->coloured[3] = attention && note.isEmpty();
	row.texts = std::move(texts);
	return *row.texts;
}

void MarkerListModel::show(const std::vector<LabelledMarker> &list)
{
	const size_t oldCount = rows.size();
	const size_t newCount = list.size();
	size_t head = 0;
	while (head < oldCount && head < newCount && rows[head]->marker.id == list[head].marker->id)
		++head;
	size_t tail = 0;
	while (tail < oldCount - head && tail < newCount - head &&
	       rows[oldCount - 1 - tail]->marker.id == list[newCount - 1 - tail].marker->id)
		++tail;

	// Kept rows whose marker changed (a note, a time, a label number), by
	// their places once the stretch between is replaced.
	int firstChanged = int(newCount);
	int lastChanged = -1;
	const auto refresh = [&](Row &row, const LabelledMarker &entry, size_t at) {
		if (row.number == entry.number && row.marker == *entry.marker)
			return;
		row.marker = *entry.marker;
		row.number = entry.number;
		row.texts.reset();
		firstChanged = std::min(firstChanged, int(at));
		lastChanged = std::max(lastChanged, int(at));
	};
	for (size_t i = 0; i < head; ++i)
		refresh(*rows[i], list[i], i);
	for (size_t j = 0; j < tail; ++j)
		refresh(*rows[oldCount - 1 - j], list[newCount - 1 - j], newCount - 1 - j);

	if (oldCount - tail > head) {
		beginRemoveRows(QModelIndex(), int(head), int(oldCount - tail - 1));
		rows.erase(rows.begin() + std::ptrdiff_t(head), rows.begin() + std::ptrdiff_t(oldCount - tail));
		endRemoveRows();
	}
	if (newCount - tail > head) {
		beginInsertRows(QModelIndex(), int(head), int(newCount - tail - 1));
		std::vector<std::unique_ptr<Row>> added;
		added.reserve(newCount - tail - head);
		for (size_t i = head; i < newCount - tail; ++i)
			added.push_back(std::make_unique<Row>(Row{*list[i].marker, list[i].number, nullptr}));
		rows.insert(rows.begin() + std::ptrdiff_t(head), std::make_move_iterator(added.begin()),
			    std::make_move_iterator(added.end()));
		endInsertRows();
	}
	if (lastChanged >= 0)
		emit dataChanged(index(firstChanged, 0), index(lastChanged, columns - 1));
}

void MarkerListModel::follow(const Session &session, const DisplayOrder &order, const MarkerDelta &delta)
{
	const auto showAll = [&] {
		std::vector<LabelledMarker> list = order.labelled(session);
		std::reverse(list.begin(), list.end());
		show(list);
	};
	const size_t count = order.size();
	if (delta.orderMoved || rows.size() + delta.added.size() != count + delta.removed.size())
		return showAll();
	// Latest first: the marker at a place in display order is on this row.
	const auto rowOf = [count](int position) {
		return int(count) - 1 - position;
	};
	// What the delta names must match the rows, or the whole list is
	// compared (show() takes the rows as they are, also halfway through).
	for (const qint32 id : delta.added) {
		if (order.positionOf(id) < 0)
			return showAll();
	}
	for (const qint32 id : delta.removed) {
		if (rowOfMarker(id) < 0)
			return showAll();
	}

	for (const qint32 id : delta.removed) {
		const int row = rowOfMarker(id);
		beginRemoveRows(QModelIndex(), row, row);
		rows.erase(rows.begin() + row);
		endRemoveRows();
	}
	// Each new row put in where it ends up, top down: the rows above it are
	// in place by then.
	std::vector<std::pair<int, LabelledMarker>> added;
	for (const qint32 id : delta.added) {
		const int position = order.positionOf(id);
		added.push_back({rowOf(position), order.at(session, size_t(position))});
	}
	std::sort(added.begin(), added.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
	for (const auto &entry : added) {
		if (size_t(entry.first) > rows.size())
			return showAll();
		beginInsertRows(QModelIndex(), entry.first, entry.first);
		rows.insert(rows.begin() + entry.first,
			    std::make_unique<Row>(Row{*entry.second.marker, entry.second.number, nullptr}));
		endInsertRows();
	}
	for (const qint32 id : delta.changed) {
		const int position = order.positionOf(id);
		const int row = rowOf(position);
		if (position < 0 || row < 0 || size_t(row) >= rows.size() || rows[size_t(row)]->marker.id != id)
			return showAll();
		Row &shown = *rows[size_t(row)];
		const LabelledMarker now = order.at(session, size_t(position));
		if (shown.number == now.number && shown.marker == *now.marker)
			continue;
		shown.marker = *now.marker;
		shown.number = now.number;
		shown.texts.reset();
		emit dataChanged(index(row, 0), index(row, columns - 1));
	}
}

void MarkerListModel::setAttentionBrush(const QBrush &brush)
{
	if (brush == attention)
		return;
	attention = brush;
	if (!rows.empty())
		emit dataChanged(index(0, 0), index(int(rows.size()) - 1, columns - 1), {Qt::ForegroundRole});
}

void MarkerListModel::setClipFile(int markerId, int state, const QIcon &icon, const QString &tip)
{
	if (state == 0)
		clipFiles.remove(markerId);
	else
		clipFiles.insert(markerId, {state, icon, tip});
	const int row = rowOfMarker(markerId);
	if (row >= 0)
		emit dataChanged(index(row, 0), index(row, columns - 1),
				 {Qt::DecorationRole, Qt::ToolTipRole, clipFileStateRole});
}

int MarkerListModel::markerId(int row) const
{
	return row >= 0 && size_t(row) < rows.size() ? rows[size_t(row)]->marker.id : 0;
}

int MarkerListModel::rowOfMarker(int id) const
{
	const auto found = std::find_if(rows.begin(), rows.end(),
					[id](const std::unique_ptr<Row> &row) { return row->marker.id == id; });
	return found == rows.end() ? -1 : int(found - rows.begin());
}

QModelIndex MarkerListModel::index(int row, int column, const QModelIndex &parent) const
{
	if (parent.isValid() || row < 0 || size_t(row) >= rows.size() || column < 0 || column >= columns)
		return QModelIndex();
	return createIndex(row, column);
}

int MarkerListModel::rowCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : int(rows.size());
}

int MarkerListModel::columnCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : columns;
}

QVariant MarkerListModel::data(const QModelIndex &index, int role) const
{
	if (!index.isValid() || size_t(index.row()) >= rows.size() || index.column() >= columns)
		return QVariant();
	const Row &row = *rows[size_t(index.row())];
	switch (role) {
	case markerIdRole:
		return row.marker.id;
	case Qt::DisplayRole:
		return textsOf(row).cells[index.column()];
	case Qt::ToolTipRole: {
		const auto file = clipFiles.constFind(row.marker.id);
		if (file != clipFiles.constEnd() && !file->tip.isEmpty())
			return textsOf(row).toolTip + QLatin1Char('\n') + file->tip;
		return textsOf(row).toolTip;
	}
	case clipFileStateRole: {
		const auto file = clipFiles.constFind(row.marker.id);
		return file == clipFiles.constEnd() ? 0 : file->state;
	}
	case Qt::DecorationRole: {
		const auto file = clipFiles.constFind(row.marker.id);
		return file == clipFiles.constEnd() || index.column() != columns - 1 ? QVariant()
										     : QVariant(file->icon);
	}
	case Qt::ForegroundRole:
		return textsOf(row).coloured[index.column()] ? QVariant(attention) : QVariant();
	default:
		return QVariant();
	}
}

QVariant MarkerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
	static const char *const titles[columns] = {"Tallyhook.List.Entry", "Tallyhook.List.Start",
						    "Tallyhook.List.End", "Tallyhook.List.Note"};
	if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns)
		return QVariant();
	return text(titles[section]);
}

Qt::ItemFlags MarkerListModel::flags(const QModelIndex &index) const
{
	if (!index.isValid())
		return Qt::NoItemFlags;
	return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace tallyhook
