// libFuzzer target: arbitrary bytes into the notes reader. It must never
// crash or hang; what it reads must write back as a document that reads
// again to the same document.

#include "model/notes-reader.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tallyhook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
	Session session;
	NotesReadError error;
	if (!readNotesText(bytes, &session, &error)) {
		if (error.message.isEmpty())
			std::abort();
		return 0;
	}
	const QString document = session.documentText();
	Session again;
	if (!readNotesText(document.toUtf8(), &again, &error) || again.documentText() != document)
		std::abort();
	return 0;
}
