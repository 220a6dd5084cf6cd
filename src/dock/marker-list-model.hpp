#pragma once

#include "model/display-order.hpp"
#include "model/session.hpp"

#include <QAbstractTableModel>
#include <QBrush>
#include <QHash>
#include <QIcon>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tallyhook {

class PictureLoader;

// The list's rows carry their marker's id under this role.
constexpr int markerIdRole = Qt::UserRole;
// A clip's file (ClipFileState as int: none, waiting, cutting, written, failed).
constexpr int clipFileStateRole = Qt::UserRole + 1;

// The rows of the panel's list, one per marker, in the order given. It keeps
// a copy of every marker it shows, so that a new list is told to the view as
// the few rows that differ: a marathon session has thousands of rows, and a
// change touches few of them. A row's texts are made when the view first
// asks for them, so rows never scrolled into view cost no text at all.
class MarkerListModel : public QAbstractTableModel {
	Q_OBJECT

public:
	explicit MarkerListModel(QObject *parent = nullptr);
	~MarkerListModel() override;

	// The rows before and after the stretch where the order changed stay,
	// and of those only the rows whose marker or number changed are told
	// as changed. The result is the same as showing the list anew.
	void show(const std::vector<LabelledMarker> &list);
	// The rows of the session's markers, latest first, after a change that
	// the session told as delta, with its display order up to date: only
	// the rows of the markers it names are touched, unless other markers
	// moved too (then as show() with the whole list).
	void follow(const Session &session, const DisplayOrder &order, const MarkerDelta &delta);
	// The colour of text that asks for attention.
	void setAttentionBrush(const QBrush &brush);
	// What became of a clip's file (ClipFileState as int, 0 none), shown
	// by an icon in its note cell, and the path or the reason for its
	// tooltip.
	void setClipFile(int markerId, int state, const QIcon &icon, const QString &tip);
	// A row's tooltip shows the pictures of its times, from `loader`, of the
	// recording that `recording` gives (none when it gives an empty path).
	// A picture not made yet is asked for and is simply not there.
	void setPictures(PictureLoader *loader, std::function<QString()> recording);

	int markerId(int row) const;
	// -1 when no row shows it.
	int rowOfMarker(int id) const;

	// Without the base's two virtual calls: the tree asks for every row's
	// index at every change.
	QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	int columnCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
	QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
	Qt::ItemFlags flags(const QModelIndex &index) const override;

	static constexpr int columns = 4;

private:
	struct Texts;
	struct Row {
		Marker marker;
		int number;
		mutable std::unique_ptr<const Texts> texts;
	};
	const Texts &textsOf(const Row &row) const;
	// The pictures beside `texts`, the row's tooltip without them.
	QString toolTipOf(const Row &row, const QString &texts) const;

	// Rows by pointer, so that a row put in near the top moves pointers,
	// not markers; in a deque, so that a row put in on top (a new marker)
	// moves none.
	std::deque<std::unique_ptr<Row>> rows;
	QBrush attention;
	struct ClipFileLook {
		int state;
		QIcon icon;
		QString tip;
	};
	QHash<int, ClipFileLook> clipFiles;
	PictureLoader *pictures = nullptr;
	std::function<QString()> picturesRecording;
};

} // namespace tallyhook
