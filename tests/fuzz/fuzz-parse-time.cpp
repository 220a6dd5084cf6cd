// parseTime on any text: a text it accepts stands for a whole number of
// seconds, and that time formatted again reads back as the same value. A text
// it refuses leaves the result untouched.

#include "tests/fuzz/fuzz-text.hpp"
#include "model/time-text.hpp"

#include <cstdint>
#include <cstdlib>

using namespace tallyhook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	FuzzedDataProvider input(data, size);
	const QString text = fuzz::consumeText(input, input.remaining_bytes());

	const qint64 untouched = -123456789;
	qint64 ms = untouched;
	if (!parseTime(text, &ms)) {
		if (ms != untouched)
			abort();
		return 0;
	}
	if (ms < 0 || ms % 1000 != 0)
		abort();

	const QString formatted = formatTime(ms);
	qint64 again = untouched;
	if (!parseTime(formatted, &again) || again != ms)
		abort();
	if (!parseTime(text, nullptr))
		abort();
	return 0;
}
