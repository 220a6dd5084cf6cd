#include "session/h264-reorder.hpp"

#include <vector>

namespace tallyhook {

namespace {

// Bits of a NAL unit's payload, emulation prevention bytes removed. Reading
// past the end sets `failed` and yields zeros.
class Bits {
public:
	Bits(const uint8_t *nal, size_t size)
	{
		int zeros = 0;
		for (size_t i = 0; i < size; ++i) {
			if (zeros >= 2 && nal[i] == 3) {
				zeros = 0;
				continue;
			}
			zeros = nal[i] == 0 ? zeros + 1 : 0;
			bytes.push_back(nal[i]);
		}
	}

	uint32_t bit()
	{
		if (pos >= bytes.size() * 8) {
			failed = true;
			return 0;
		}
		const uint32_t b = (bytes[pos / 8] >> (7 - pos % 8)) & 1;
		++pos;
		return b;
	}
	uint32_t bits(int n)
	{
		uint32_t v = 0;
		while (n-- > 0)
			v = (v << 1) | bit();
		return v;
	}
	uint32_t ue()
	{
		int zeros = 0;
		while (!failed && bit() == 0)
			if (++zeros > 31) {
				failed = true;
				return 0;
			}
		return (uint32_t(1) << zeros) - 1 + bits(zeros);
	}
	int32_t se()
	{
		const uint32_t v = ue();
		return (v & 1) ? int32_t((v + 1) / 2) : -int32_t(v / 2);
	}

	bool failed = false;

private:
	std::vector<uint8_t> bytes;
	size_t pos = 0;
};

void skipScalingList(Bits &b, int size)
{
	int last = 8, next = 8;
	for (int j = 0; j < size && !b.failed; ++j) {
		if (next != 0)
			next = (last + b.se() + 256) % 256;
		last = next == 0 ? last : next;
	}
}

void skipHrd(Bits &b)
{
	const uint32_t count = b.ue();
	b.bits(8); // bit_rate_scale, cpb_size_scale
	for (uint32_t i = 0; i <= count && i < 32 && !b.failed; ++i) {
		b.ue();
		b.ue();
		b.bit();
	}
	b.bits(20);
}

bool highProfile(uint32_t profile)
{
	switch (profile) {
	case 100:
	case 110:
	case 122:
	case 244:
	case 44:
	case 83:
	case 86:
	case 118:
	case 128:
	case 138:
	case 139:
	case 134:
	case 135:
		return true;
	default:
		return false;
	}
}

// The SPS payload after its NAL header byte.
int reorderOfSps(const uint8_t *sps, size_t size)
{
	Bits b(sps, size);
	const uint32_t profile = b.bits(8);
	b.bits(16); // constraint flags, level
	b.ue();     // seq_parameter_set_id
	if (highProfile(profile)) {
		const uint32_t chroma = b.ue();
		if (chroma == 3)
			b.bit();
		b.ue(); // bit depths
		b.ue();
		b.bit();
		if (b.bit()) {
			for (int i = 0; i < (chroma != 3 ? 8 : 12); ++i) {
				if (b.bit())
					skipScalingList(b, i < 6 ? 16 : 64);
			}
		}
	}
	b.ue(); // log2_max_frame_num_minus4
	const uint32_t pocType = b.ue();
	if (pocType == 0) {
		b.ue();
	} else if (pocType == 1) {
		b.bit();
		b.se();
		b.se();
		const uint32_t cycle = b.ue();
		for (uint32_t i = 0; i < cycle && i < 256 && !b.failed; ++i)
			b.se();
	}
	b.ue(); // max_num_ref_frames
	b.bit();
	b.ue(); // size in macroblocks
	b.ue();
	if (!b.bit())
		b.bit(); // mb_adaptive_frame_field_flag
	b.bit();
	if (b.bit()) { // cropping
		for (int i = 0; i < 4; ++i)
			b.ue();
	}
	if (!b.bit() || b.failed) // no VUI
		return -1;
	if (b.bit() && b.bits(8) == 255) // aspect ratio
		b.bits(32);
	if (b.bit()) // overscan
		b.bit();
	if (b.bit()) { // video signal type
		b.bits(4);
		if (b.bit())
			b.bits(24);
	}
	if (b.bit()) { // chroma location
		b.ue();
		b.ue();
	}
	if (b.bit()) { // timing
		b.bits(32);
		b.bits(32);
		b.bit();
	}
	const bool nalHrd = b.bit();
	if (nalHrd)
		skipHrd(b);
	const bool vclHrd = b.bit();
	if (vclHrd)
		skipHrd(b);
	if (nalHrd || vclHrd)
		b.bit();
	b.bit();                  // pic_struct_present_flag
	if (!b.bit() || b.failed) // no bitstream restriction
		return -1;
	b.bit();
	for (int i = 0; i < 4; ++i)
		b.ue();
	const uint32_t reorder = b.ue();
	b.ue();
	return b.failed || reorder > 16 ? -1 : int(reorder);
}

} // namespace

int h264ReorderFrames(const uint8_t *data, size_t size)
{
	if (!data || size < 4)
		return -1;
	// avcC: version 1, then the SPS count and each SPS with a 16-bit length.
	if (data[0] == 1) {
		if (size < 8 || (data[5] & 0x1f) == 0)
			return -1;
		const size_t length = (size_t(data[6]) << 8) | data[7];
		if (length < 2 || 8 + length > size || (data[8] & 0x1f) != 7)
			return -1;
		return reorderOfSps(data + 9, length - 1);
	}
	// Annex B: NAL units after 00 00 01 start codes.
	for (size_t i = 0; i + 3 < size; ++i) {
		if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
			continue;
		const size_t start = i + 3;
		if ((data[start] & 0x1f) != 7)
			continue;
		size_t end = start + 1;
		while (end + 2 < size && !(data[end] == 0 && data[end + 1] == 0 && data[end + 2] <= 1))
			++end;
		if (end + 2 >= size)
			end = size;
		return reorderOfSps(data + start + 1, end - start - 1);
	}
	return -1;
}

} // namespace tallyhook
