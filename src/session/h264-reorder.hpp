#pragma once

#include <cstddef>
#include <cstdint>

namespace tallyhook {

// How many frames an H.264 stream shows out of decoding order at most
// (max_num_reorder_frames of its sequence parameter set), read from the
// encoder's headers: Annex B start codes or an avcC record. -1 when the
// headers do not say (no SPS, no bitstream restriction, or not readable).
int h264ReorderFrames(const uint8_t *headers, size_t size);

} // namespace tallyhook
