#include "attention-colour.hpp"
#include "list-rows.hpp"
#include "marker-dock.hpp"
#include "time-text.hpp"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <algorithm>

namespace {

// What one row shows.
struct RowContent {
	int id;
	QString texts[4];
	QString toolTip;
	bool coloured[4];

	void showIn(QTreeWidgetItem *item, const QBrush &attention) const
	{
		item->setData(0, markerIdRole, id);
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

// The whole note, which a narrow list cuts short, the reasons why a time is
// not exact, and what needs attention. Rich text, so that a long note wraps.
QString rowToolTip(const Marker &marker, const QString &note, const QStringList &issues)
{
	QStringList lines{note};
	if (!marker.start.reason.isEmpty())
		lines << QStringLiteral("Start: %1").arg(marker.start.reason);
	if (marker.type == Clip && !marker.end.reason.isEmpty())
		lines << QStringLiteral("End: %1").arg(marker.end.reason);
	lines << (issues.isEmpty()
			  ? QStringLiteral("Double-click to edit.")
			  : QStringLiteral("Needs attention: %1\nDouble-click to edit.").arg(issues.join(", ")));
	return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>")
		.arg(lines.join(QLatin1Char('\n')).toHtmlEscaped());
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
	row.toolTip = rowToolTip(marker, row.texts[3], issues);
	row.coloured[0] = attention;
	row.coloured[1] =
		attention && (issues.contains(QStringLiteral("no start")) || marker.start.quality == Estimated);
	row.coloured[2] = attention && (issues.contains(QStringLiteral("no end")) || marker.end.quality == Estimated);
	row.coloured[3] = attention && note.isEmpty();
	return row;
}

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
int cellWidth(const QTreeWidget *tree, const QString &text)
{
	QStyleOptionViewItem option;
	option.initFrom(tree);
	option.features |= QStyleOptionViewItem::HasDisplay;
	option.text = text;
	option.font = tree->font();
	option.fontMetrics = QFontMetrics(option.font);
	option.textElideMode = Qt::ElideNone;
	return tree->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), tree).width();
}

} // namespace

// The Entry, Start and End columns fit the widest text they can show, worked
// out from the highest label numbers and the latest time rather than by
// measuring every row: rows scrolled into view later must fit as well, and a
// marathon session has thousands of them.
void MarkerDock::fitListColumns()
{
	const Session &session = markers->session();
	int highest[2] = {0, 0};
	qint64 latestMs = 0;
	for (const Marker &marker : session.markers) {
		latestMs = std::max({latestMs, marker.start.ms, marker.end.ms});
		++highest[marker.type == Mark ? 1 : 0];
	}
	const QFontMetrics metrics(markerTree->font());
	const QChar digit = widestDigit(metrics);

	QStringList entries;
	for (const MarkerType type : {Clip, Mark}) {
		Marker last;
		last.type = type;
		if (highest[type == Mark ? 1 : 0] > 0)
			entries << LabelledMarker{&last, highest[type == Mark ? 1 : 0]}.label();
	}
	const QString time = withDigits(QStringLiteral("~") + formatTime(latestMs), digit);
	const QStringList columns[3] = {entries,
					{time, QStringLiteral("??:??:?\?")},
					{time, QStringLiteral("??:??:?\?"), QStringLiteral("(open)")}};

	QHeaderView *header = markerTree->header();
	for (int column = 0; column < 3; ++column) {
		int width = header->sectionSizeHint(column);
		for (const QString &text : columns[column]) {
			const QString shown = column == 0 ? QStringLiteral("\u26A0 ") + withDigits(text, digit) : text;
			width = std::max(width, cellWidth(markerTree, shown));
		}
		if (header->sectionSize(column) != width)
			header->resizeSection(column, width);
	}
}

// Rows keep their attention colour in a theme of another lightness.
void MarkerDock::refreshListLook()
{
	const QBrush attention(attentionColour(markerTree->palette()));
	QTreeWidgetItem *root = markerTree->invisibleRootItem();
	for (int i = 0; i < root->childCount(); ++i) {
		QTreeWidgetItem *item = root->child(i);
		for (int column = 0; column < 4; ++column) {
			if (item->data(column, Qt::ForegroundRole).isValid())
				item->setData(column, Qt::ForegroundRole, attention);
		}
	}
	fitListColumns();
}

// The list shows the session's markers, latest moment on top and markers
// without a known time above all. A marathon session has thousands of rows,
// and a change touches few of them: the rows before and after the stretch
// where the order changed stay in the list, and of those only the rows whose
// marker changed are filled anew. The result is the same as clearing the
// list and filling it again.
void MarkerDock::rebuildList()
{
	const Session &session = markers->session();
	QTreeWidgetItem *current = markerTree->currentItem();
	const int currentId = current ? current->data(0, markerIdRole).toInt() : -1;

	std::vector<LabelledMarker> wanted = session.labelledMarkers();
	std::reverse(wanted.begin(), wanted.end());
	std::vector<RowKey> keys;
	keys.reserve(wanted.size());
	for (const LabelledMarker &entry : wanted)
		keys.emplace_back(entry);

	QTreeWidgetItem *root = markerTree->invisibleRootItem();
	std::vector<RowKey> &shown = shownRows;
	if (size_t(root->childCount()) != shown.size()) {
		// Someone else emptied the list: start again.
		markerTree->clear();
		shown.clear();
		current = nullptr;
	}

	// The stretch that differs: rows before and after it keep their places.
	const size_t oldCount = shown.size();
	const size_t newCount = keys.size();
	size_t head = 0;
	while (head < oldCount && head < newCount && shown[head].id == keys[head].id)
		++head;
	size_t tail = 0;
	while (tail < oldCount - head && tail < newCount - head &&
	       shown[oldCount - 1 - tail].id == keys[newCount - 1 - tail].id)
		++tail;

	const QBrush attention(attentionColour(markerTree->palette()));
	for (size_t i = oldCount - tail; i > head; --i) {
		QTreeWidgetItem *gone = root->takeChild(int(i - 1));
		if (gone == current)
			current = nullptr;
		delete gone;
	}
	QList<QTreeWidgetItem *> added;
	for (size_t i = head; i < newCount - tail; ++i) {
		auto *item = new QTreeWidgetItem();
		rowContent(wanted[i]).showIn(item, attention);
		added.append(item);
		if (!current && wanted[i].marker->id == currentId)
			current = item;
	}
	if (!added.isEmpty())
		root->insertChildren(int(head), added);

	// Kept rows whose marker changed (a note, a time, a label number).
	for (size_t i = 0; i < head; ++i) {
		if (shown[i] != keys[i])
			rowContent(wanted[i]).showIn(root->child(int(i)), attention);
	}
	for (size_t j = 0; j < tail; ++j) {
		if (shown[oldCount - 1 - j] != keys[newCount - 1 - j])
			rowContent(wanted[newCount - 1 - j]).showIn(root->child(int(newCount - 1 - j)), attention);
	}
	shown = std::move(keys);
	QTreeWidgetItem *currentRow = current;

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

	fitListColumns();

	const bool hasCurrent = markerTree->currentItem() != nullptr;
	editButton->setEnabled(hasCurrent);
	deleteButton->setEnabled(hasCurrent);

	refreshStatus();
}
