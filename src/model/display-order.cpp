#include "model/display-order.hpp"

#include <algorithm>
#include <unordered_set>

namespace tallyhook {

namespace {

int typeSlot(MarkerType type)
{
	return type == MarkerType::Clip ? 0 : 1;
}

// Each id once, in the order first named.
void unique(std::vector<qint32> &ids)
{
	std::unordered_set<qint32> seen;
	ids.erase(std::remove_if(ids.begin(), ids.end(), [&](qint32 id) { return !seen.insert(id).second; }),
		  ids.end());
}

void drop(std::vector<qint32> &ids, const std::unordered_set<qint32> &gone)
{
	ids.erase(std::remove_if(ids.begin(), ids.end(), [&](qint32 id) { return gone.count(id) != 0; }), ids.end());
}

} // namespace

bool DisplayOrder::before(const Slot &a, const Slot &b)
{
	if (a.key != b.key)
		return a.key < b.key;
	return a.id < b.id;
}

void DisplayOrder::rebuild(const Session &session)
{
	places.clear();
	places.reserve(size_t(session.markers.size()));
	counts[0] = counts[1] = 0;
	const std::vector<LabelledMarker> ordered = session.labelledMarkers();
	for (const LabelledMarker &entry : ordered) {
		const Marker &marker = *entry.marker;
		places.push_back({marker.sortKey(), marker.id, int(entry.marker - session.markers.constData()),
				  entry.number, marker.type});
		++counts[typeSlot(marker.type)];
	}
	cacheValid = false;
}

bool DisplayOrder::take(size_t position)
{
	const Slot gone = places[position];
	places.erase(places.begin() + std::ptrdiff_t(position));
	--counts[typeSlot(gone.type)];
	bool renumbered = false;
	for (size_t i = position; i < places.size(); ++i) {
		if (places[i].type == gone.type) {
			--places[i].number;
			renumbered = true;
		}
	}
	return renumbered;
}

bool DisplayOrder::put(const Session &session, int index)
{
	const Marker &marker = session.markers.at(index);
	Slot slot{marker.sortKey(), marker.id, index, 0, marker.type};
	const auto place = std::upper_bound(places.begin(), places.end(), slot, before);
	int after = 0;
	for (auto it = place; it != places.end(); ++it) {
		if (it->type == slot.type) {
			++it->number;
			++after;
		}
	}
	int &count = counts[typeSlot(slot.type)];
	slot.number = ++count - after;
	places.insert(place, slot);
	return after > 0;
}

void DisplayOrder::update(const Session &session, MarkerDelta *delta)
{
	cacheValid = false;
	unique(delta->added);
	unique(delta->changed);
	unique(delta->removed);
	// Added and removed again: never seen. Changed, then added or removed:
	// told as that.
	const std::unordered_set<qint32> added(delta->added.begin(), delta->added.end());
	const std::unordered_set<qint32> removed(delta->removed.begin(), delta->removed.end());
	std::unordered_set<qint32> both;
	for (const qint32 id : delta->added) {
		if (removed.count(id))
			both.insert(id);
	}
	drop(delta->added, both);
	drop(delta->removed, both);
	drop(delta->changed, added);
	drop(delta->changed, removed);

	const auto sortAnew = [&] {
		rebuild(session);
		delta->orderMoved = true;
	};
	bool moved = false;
	for (const qint32 id : delta->removed) {
		const int position = positionOf(id);
		if (position < 0)
			return sortAnew();
		const int index = places[size_t(position)].index;
		moved = take(size_t(position)) || moved;
		for (Slot &slot : places) {
			if (slot.index > index)
				--slot.index;
		}
	}
	for (const qint32 id : delta->changed) {
		const int position = positionOf(id);
		if (position < 0)
			return sortAnew();
		const Slot slot = places[size_t(position)];
		if (slot.index >= session.markers.size() || session.markers.at(slot.index).id != id)
			return sortAnew();
		const Marker &marker = session.markers.at(slot.index);
		if (marker.sortKey() == slot.key && marker.type == slot.type)
			continue;
		take(size_t(position));
		put(session, slot.index);
		moved = true;
	}
	for (const qint32 id : delta->added) {
		// Appended: the first marker without a place is the next one added.
		const int index = int(places.size());
		if (index >= session.markers.size() || session.markers.at(index).id != id)
			return sortAnew();
		moved = put(session, index) || moved;
	}
	if (places.size() != size_t(session.markers.size()))
		return sortAnew();
	delta->orderMoved = moved;
}

int DisplayOrder::positionOf(qint32 id) const
{
	// From the end: what changes most is the latest marker.
	for (size_t i = places.size(); i-- > 0;) {
		if (places[i].id == id)
			return int(i);
	}
	return -1;
}

LabelledMarker DisplayOrder::at(const Session &session, size_t position) const
{
	const Slot &slot = places[position];
	return {session.markers.constData() + slot.index, slot.number};
}

const std::vector<LabelledMarker> &DisplayOrder::labelled(const Session &session) const
{
	if (!cacheValid || cacheFor != session.markers.constData() || cache.size() != places.size()) {
		cache.clear();
		cache.reserve(places.size());
		for (const Slot &slot : places)
			cache.push_back({session.markers.constData() + slot.index, slot.number});
		cacheFor = session.markers.constData();
		cacheValid = true;
	}
	return cache;
}

} // namespace tallyhook
