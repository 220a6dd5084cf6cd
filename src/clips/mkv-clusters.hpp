#pragma once

#include "clips/recording-source.hpp"

namespace tallyhook {

// An mkv that OBS is still writing (or that a crash left) has no cues, and
// FFmpeg's reader would find a time by reading every cluster before it.
// Walks the file's clusters instead, reading only each one's header (a few
// bytes at each cluster's start, not the frames), and gives FFmpeg's reader
// the clusters' places and times as its index: a seek then reads from the
// cluster before the time on. Stops at the last cluster written whole (or
// the one still being written). Gives how many clusters were found; does
// nothing to a file that has cues.
//
// Each entry has its cluster's time, which is not its first video
// keyframe's: a cluster begins with the audio a little before it (and may
// begin inside a GOP). A seek to a time between the two lands on a keyframe
// after it: whoever seeks with this index checks the packets' times and
// looks further back (findClipStart does; the pictures' frame reader does
// not use this index, FFmpeg's own reading of an mkv without cues finds
// its frames).
int indexMkvClusters(Recording &recording, const QString &path);

} // namespace tallyhook
