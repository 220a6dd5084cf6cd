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
		current[size_t(entry.marker - session.markers.constData())] = {entry.marker, entry.number, position};
	}
	const auto byId = [](const Current &a, const Current &b) {
		return a.marker->id < b.marker->id;
	};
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
	for (const Current &now : current) {
		for (; old < seen.size() && seen[old].marker.id < now.marker->id; ++old)
			removed.push_back(change(MarkerChange::Kind::Removed, seen[old].marker, seen[old].number));
		if (old < seen.size() && seen[old].marker.id == now.marker->id) {
			Seen kept = std::move(seen[old++]);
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
