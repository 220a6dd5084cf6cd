#include "marker-changes.hpp"

#include "marker-json.hpp"

#include <algorithm>

void MarkerChangeTracker::reset()
{
	seen.clear();
}

std::vector<MarkerChange> MarkerChangeTracker::update(const Session &session)
{
	struct Current {
		const Marker *marker;
		int number;
		// Place in display order.
		size_t position;
	};
	std::vector<Current> current;
	current.reserve(size_t(session.markers.size()));
	for (const LabelledMarker &entry : session.labelledMarkers())
		current.push_back({entry.marker, entry.number, current.size()});
	std::sort(current.begin(), current.end(),
		  [](const Current &a, const Current &b) { return a.marker->id < b.marker->id; });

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
			removed.push_back(change(MarkerChange::Removed, seen[old].marker, seen[old].number));
		if (old < seen.size() && seen[old].marker.id == now.marker->id) {
			Seen kept = std::move(seen[old++]);
			if (kept.number != now.number || kept.marker != *now.marker) {
				kept = {*now.marker, now.number};
				changed.push_back(
					{now.position, change(MarkerChange::Changed, kept.marker, kept.number)});
			}
			next.push_back(std::move(kept));
		} else {
			next.push_back({*now.marker, now.number});
			changed.push_back({now.position, change(MarkerChange::Added, *now.marker, now.number)});
		}
	}
	for (; old < seen.size(); ++old)
		removed.push_back(change(MarkerChange::Removed, seen[old].marker, seen[old].number));
	seen.swap(next);

	// Removals first (in id order), so that a tool that keys by label sees
	// the old holder of a label go before its new holder arrives; then the
	// rest in display order.
	std::sort(changed.begin(), changed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
	for (auto &entry : changed)
		removed.push_back(std::move(entry.second));
	return removed;
}
