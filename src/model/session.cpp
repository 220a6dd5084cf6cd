#include "model/session.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tallyhook {

namespace {

struct Keyed {
	qint64 key;
	const Marker *marker;
};

bool keyedBefore(const Keyed &a, const Keyed &b)
{
	if (a.key != b.key)
		return a.key < b.key;
	return a.marker->id < b.marker->id;
}

bool displayBefore(const Marker *a, const Marker *b)
{
	return keyedBefore({a->sortKey(), a}, {b->sortKey(), b});
}

// The display order, with each key computed once rather than per comparison.
std::vector<Keyed> displayOrder(const QVector<Marker> &markers)
{
	std::vector<Keyed> order;
	order.reserve(size_t(markers.size()));
	for (const Marker &marker : markers)
		order.push_back({marker.sortKey(), &marker});
	std::stable_sort(order.begin(), order.end(), keyedBefore);
	return order;
}

QString labelText(MarkerType type, int number)
{
	return (type == MarkerType::Clip ? QStringLiteral("Clip ") : QStringLiteral("Mark ")) + QString::number(number);
}

} // namespace

QString LabelledMarker::label() const
{
	return labelText(marker->type, number);
}

// The const lookups read the block as it is: a session shared with the
// notes writer's snapshot stays shared. The others hand out a pointer that
// may be written through, so they make the block the session's own first.
const Marker *Session::findMarker(int id) const
{
	// Ids are unique; the markers looked for are mostly the latest, which
	// are at the end.
	for (int i = int(markers.size()); i-- > 0;) {
		if (markers.at(i).id == id)
			return &markers.at(i);
	}
	return nullptr;
}

Marker *Session::findMarker(int id)
{
	return own(std::as_const(*this).findMarker(id));
}

const Marker *Session::openClip() const
{
	for (const Marker &marker : markers) {
		if (marker.type == MarkerType::Clip && marker.open)
			return &marker;
	}
	return nullptr;
}

Marker *Session::openClip()
{
	return own(std::as_const(*this).openClip());
}

Marker *Session::own(const Marker *found)
{
	if (!found)
		return nullptr;
	const std::ptrdiff_t index = found - markers.constData();
	return markers.data() + index;
}

QList<Marker *> Session::sortedMarkers()
{
	markers.detach();
	QList<Marker *> result;
	result.reserve(markers.size());
	for (const Keyed &entry : displayOrder(markers))
		result.append(own(entry.marker));
	return result;
}

QList<const Marker *> Session::sortedMarkers() const
{
	QList<const Marker *> result;
	result.reserve(markers.size());
	for (const Keyed &entry : displayOrder(markers))
		result.append(entry.marker);
	return result;
}

// The label is the marker's rank among its type in display order. Since the
// order is total, that rank is the number of same-type markers that sort
// before the stored marker with the same id, plus one: one pass, no sort.
QString Session::markerLabel(const Marker &marker) const
{
	return labelText(marker.type, markerNumber(marker));
}

int Session::markerNumber(const Marker &marker) const
{
	const Marker *stored = findMarker(marker.id);
	int count = 0;
	for (const Marker &other : markers) {
		if (other.type != marker.type)
			continue;
		if (!stored || &other == stored || displayBefore(&other, stored))
			++count;
	}
	return count;
}

std::vector<LabelledMarker> Session::labelledMarkers() const
{
	std::vector<LabelledMarker> result;
	result.reserve(size_t(markers.size()));
	int clips = 0;
	int marks = 0;
	for (const Keyed &entry : displayOrder(markers))
		result.push_back({entry.marker, entry.marker->type == MarkerType::Clip ? ++clips : ++marks});
	return result;
}

} // namespace tallyhook
