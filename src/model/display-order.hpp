#pragma once

// The display order of a session's markers with their labels, kept up to
// date change by change, and what each change did to it: followers of a
// long session (the panel's list, remote tools) then work in proportion to
// the change, not to the session.

#include "model/session.hpp"

#include <vector>

namespace tallyhook {

// What one change did to a session's markers, by id.
struct MarkerDelta {
	// Appended to the session's markers, in this order.
	std::vector<qint32> added;
	// Changed in place (a time, a note, closed).
	std::vector<qint32> changed;
	std::vector<qint32> removed;
	// True when a marker not named above took another place among the
	// others or another label, or when no more is known: a follower then
	// looks at the whole list. False promises that every other marker kept
	// its order and its label.
	bool orderMoved = false;

	bool empty() const { return added.empty() && changed.empty() && removed.empty(); }
};

class DisplayOrder {
public:
	// Every marker of the session, sorted anew.
	void rebuild(const Session &session);
	// The session's markers changed as *delta says: brings the order up to
	// date and tells in delta->orderMoved whether other markers moved. An id
	// named twice, or added and removed again, is told once or not at all.
	// A change that does not match what is known here is sorted anew.
	void update(const Session &session, MarkerDelta *delta);

	size_t size() const { return places.size(); }
	// The place of a marker in display order, -1 when it has none.
	int positionOf(qint32 id) const;
	// The marker at a place, with its number among its type.
	LabelledMarker at(const Session &session, size_t position) const;
	// All of them in display order, as Session::labelledMarkers() gives
	// them. Valid until the session's markers change.
	const std::vector<LabelledMarker> &labelled(const Session &session) const;

private:
	struct Slot {
		qint64 key;
		qint32 id;
		int index; // in the session's markers
		int number;
		MarkerType type;
	};
	static bool before(const Slot &a, const Slot &b);
	// Takes out the slot at position; later markers of its type move up a
	// number. True when one did.
	bool take(size_t position);
	// Puts in the marker at index; later markers of its type move down a
	// number. True when one did.
	bool put(const Session &session, int index);

	std::vector<Slot> places;
	int counts[2] = {0, 0};
	mutable std::vector<LabelledMarker> cache;
	mutable const Marker *cacheFor = nullptr;
	mutable bool cacheValid = false;
};

} // namespace tallyhook
