#pragma once

#include "session.hpp"

#include <QString>

#include <algorithm>
#include <iterator>

// The list's rows carry their marker's id under this role.
constexpr int markerIdRole = Qt::UserRole;

// Everything of a marker that its row depends on. The texts are shared with
// the marker, so building and comparing keys for every row stays cheap.
struct RowKey {
	int id = 0;
	int number = 0;
	qint64 numbers[6] = {};
	QString texts[4];

	explicit RowKey(const LabelledMarker &entry)
	{
		const Marker &m = *entry.marker;
		id = m.id;
		number = entry.number;
		const qint64 values[6] = {m.type, m.start.quality, m.start.ms, m.end.quality, m.end.ms, m.open};
		std::copy(std::begin(values), std::end(values), numbers);
		texts[0] = m.start.note;
		texts[1] = m.end.note;
		texts[2] = m.start.reason;
		texts[3] = m.end.reason;
	}

	bool operator==(const RowKey &other) const
	{
		return id == other.id && number == other.number &&
		       std::equal(std::begin(numbers), std::end(numbers), std::begin(other.numbers)) &&
		       std::equal(std::begin(texts), std::end(texts), std::begin(other.texts));
	}
	bool operator!=(const RowKey &other) const { return !(*this == other); }
};
