#pragma once

#include "model/session.hpp"

namespace tallyhook {

// A long session with clips and marks; exact, estimated and unknown times;
// notes and reasons. The same count always gives the same session.
Session sampleSession(int markerCount);

} // namespace tallyhook
