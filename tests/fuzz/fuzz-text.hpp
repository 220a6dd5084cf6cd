#pragma once

// Texts for the fuzz targets: any UTF-8 bytes (invalid sequences included) or
// any UTF-16 code units (lone surrogates included), with line breaks made
// likely, since line structure is what the notes file depends on.

#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace tallyhook {

namespace fuzz {

inline QString consumeText(FuzzedDataProvider &input, size_t maxBytes)
{
	const uint8_t form = input.ConsumeIntegral<uint8_t>();
	const std::string bytes = input.ConsumeRandomLengthString(maxBytes);
	QString text;
	if (form % 4 == 3) {
		text.reserve(int(bytes.size() / 2));
		for (size_t i = 0; i + 1 < bytes.size(); i += 2)
			text.append(QChar(ushort(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8)));
	} else {
		text = QString::fromUtf8(bytes.data(), int(bytes.size()));
	}
	// Spread some CR, LF and CR LF through the text.
	if (form & 0x10 && !text.isEmpty())
		text.insert(int(form) % (text.size() + 1), QLatin1Char('\n'));
	if (form & 0x20 && !text.isEmpty())
		text.insert(int(form >> 1) % (text.size() + 1), QLatin1Char('\r'));
	if (form & 0x40)
		text.append(QLatin1String("\r\n"));
	return text;
}

} // namespace fuzz

} // namespace tallyhook
