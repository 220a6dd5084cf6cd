#pragma once

#include "model/session.hpp"

namespace tallyhook {

class MarkerSession;

// Makes the sample's markers in a running session the way the panel does:
// each from its popup's answer, then edited to the sample's times, notes and
// reasons. The last one stays open when the sample's does.
void replaySession(MarkerSession &session, const Session &sample);

} // namespace tallyhook
