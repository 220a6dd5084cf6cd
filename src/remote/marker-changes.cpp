/*
 * Keeps a copy of each marker last seen, with its number, sorted by id, and turns the difference
 * from the session's present state into a list of changes. A delta that fits the copy is applied
 * to just the markers it names; otherwise the whole session is compared in one walk. Both ways
 * return removals first, then additions and changes by display position, and leave the copy
 * matching the session for the next call.
 */
#include "remote/marker-changes.hpp"

#include "remote/marker-json.hpp"

#include <algorithm>

namespace tallyhook {

void MarkerChangeTracker::reset()
{
	seen.clear();
}

std::vector<MarkerChange> MarkerChangeTracker::update(const Session &session)
{
	return update(session, session.labelledMarkers());
}

std::vector<MarkerChange> MarkerChangeTracker::update(const Session &session, const DisplayOrder &order,
						      const MarkerDelta &delta)
{
	// The counts must balance: with 5 seen, 1 added and 2 removed, the order must hold 4, as 5 + 1
	// = 4 + 2. Anything else means the delta doesn't lead from the last look to this one. Adding
	// on both sides avoids an unsigned subtraction that could wrap.
	if (delta.orderMoved || seen.size() + delta.added.size() != order.size() + delta.removed.size())
		return update(session, order.labelled(session));

	const auto byId = [](const Seen &a, qint32 id) {
		return a.marker.id < id;
	};
	// Looks up afresh on each call, since the inserts and erases below invalidate iterators into
	// the vector. The binary search relies on the ids staying sorted.
	const auto find = [&](qint32 id) {
		const auto found = std::lower_bound(seen.begin(), seen.end(), id, byId);
		return found != seen.end() && found->marker.id == id ? found : seen.end();
	};
	const auto change = [](MarkerChange::Kind kind, const Marker &marker, int number) {
		const QString label = LabelledMarker{&marker, number}.label();
		return MarkerChange{kind, markerJson(marker, label), marker, label};
	};

	// What the delta names must match what was seen; otherwise a whole look.
	bool matches = true;
	for (const qint32 id : delta.removed)
		matches = matches && find(id) != seen.end();
	for (const qint32 id : delta.added)
		matches = matches && find(id) == seen.end() && order.positionOf(id) >= 0;
	for (const qint32 id : delta.changed)
		matches = matches && find(id) != seen.end() && order.positionOf(id) >= 0;
	// Everything is checked before the first edit, so the full comparison still starts from an
	// untouched copy.
	if (!matches)
		return update(session, order.labelled(session));

	// Removals first, in id order, as a whole look tells them.
	std::vector<qint32> removedIds = delta.removed;
	std::sort(removedIds.begin(), removedIds.end());
	std::vector<MarkerChange> told;
	for (const qint32 id : removedIds) {
		const auto found = find(id);
		// Built before the erase, because it reads the marker and number from the element about to
		// go.
		told.push_back(change(MarkerChange::Kind::Removed, found->marker, found->number));
		seen.erase(found);
	}

	// Then the rest in display order.
	std::vector<std::pair<int, MarkerChange>> placed;
	for (const qint32 id : delta.added) {
		const int position = order.positionOf(id);
		const LabelledMarker now = order.at(session, size_t(position));
		// Inserted at its sorted place, not appended, so that later lookups and the full walk
		// still find ascending ids.
		seen.insert(std::lower_bound(seen.begin(), seen.end(), id, byId), {*now.marker, now.number});
		placed.push_back({position, change(MarkerChange::Kind::Added, *now.marker, now.number)});
	}
	for (const qint32 id : delta.changed) {
		const int position = order.positionOf(id);
		const auto found = find(id);
		const LabelledMarker now = order.at(session, size_t(position));
		// A marker named in the delta but equal to its last seen state, number included, is not
		// reported.
		if (found->number == now.number && found->marker == *now.marker)
			continue;
		*found = {*now.marker, now.number};
		placed.push_back({position, change(MarkerChange::Kind::Changed, *now.marker, now.number)});
	}
	// Additions were collected before changes, so a change at position 0 must still move ahead of
	// an addition at position 2. Only the positions are compared.
	std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
	for (auto &entry : placed)
		told.push_back(std::move(entry.second));
	return told;
}

std::vector<MarkerChange> MarkerChangeTracker::update(const Session &session,
						      const std::vector<LabelledMarker> &ordered)
{
	struct Current {
		const Marker *marker;
		int number;
		// Place in display order.
		size_t position;
	};
	// In the session's order: it keeps its markers in the order they were
	// made, which is the order of their ids, so they need no sort.
	std::vector<Current> current(ordered.size());
	for (size_t position = 0; position < ordered.size(); ++position) {
		const LabelledMarker &entry = ordered[position];
		// The pointer's distance from the start of the session's list is the marker's index there:
		// the third marker made, shown first, goes to slot 2 with position 0. This needs `ordered`
		// to point into this very session and to list each of its markers once.
		current[size_t(entry.marker - session.markers.constData())] = {entry.marker, entry.number, position};
	}
	const auto byId = [](const Current &a, const Current &b) {
		return a.marker->id < b.marker->id;
	};
	// The walk below needs ascending ids; the check costs one pass and the sort runs only if it
	// fails.
	if (!std::is_sorted(current.begin(), current.end(), byId))
		std::sort(current.begin(), current.end(), byId);

	auto change = [](MarkerChange::Kind kind, const Marker &marker, int number) {
		const QString label = LabelledMarker{&marker, number}.label();
		return MarkerChange{kind, markerJson(marker, label), marker, label};
	};
	std::vector<MarkerChange> removed;
	std::vector<std::pair<size_t, MarkerChange>> changed;
	std::vector<Seen> next;
	next.reserve(current.size());
	size_t old = 0;
	// Both lists advance together by id. With 1, 2, 4 seen and 2, 3, 4 now, 1 is passed over and
	// reported removed, 2 and 4 are compared, and 3, which has no partner, is added.
	for (const Current &now : current) {
		for (; old < seen.size() && seen[old].marker.id < now.marker->id; ++old)
			removed.push_back(change(MarkerChange::Kind::Removed, seen[old].marker, seen[old].number));
		if (old < seen.size() && seen[old].marker.id == now.marker->id) {
			Seen kept = std::move(seen[old++]);
			// The number counts too: a marker with the same contents but a shifted label is
			// reported as changed.
			if (kept.number != now.number || kept.marker != *now.marker) {
				kept = {*now.marker, now.number};
				changed.push_back(
					{now.position, change(MarkerChange::Kind::Changed, kept.marker, kept.number)});
			}
			next.push_back(std::move(kept));
		} else {
			next.push_back({*now.marker, now.number});
			changed.push_back({now.position, change(MarkerChange::Kind::Added, *now.marker, now.number)});
		}
	}
	// Whatever is left has ids above the last current one, so it is gone; for an empty session
	// that is every marker seen.
	for (; old < seen.size(); ++old)
		removed.push_back(change(MarkerChange::Kind::Removed, seen[old].marker, seen[old].number));
	seen.swap(next);

	// Removals first (in id order), so that a tool that keys by label sees
	// the old holder of a label go before its new holder arrives; then the
	// rest in display order.
	std::sort(changed.begin(), changed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
	for (auto &entry : changed)
		removed.push_back(std::move(entry.second));
	return removed;
}

} // namespace tallyhook
