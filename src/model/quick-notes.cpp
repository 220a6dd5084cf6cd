#include "model/quick-notes.hpp"

namespace tallyhook {

bool operator==(const QuickNote &a, const QuickNote &b)
{
	return a.kind == b.kind && a.text == b.text;
}

bool operator!=(const QuickNote &a, const QuickNote &b)
{
	return !(a == b);
}

QString quickNoteKindName(QuickNoteKind kind)
{
	return kind == QuickNoteKind::Start ? QStringLiteral("start") : QStringLiteral("mark");
}

bool parseQuickNoteKind(const QString &name, QuickNoteKind *kind)
{
	if (name == QLatin1String("mark"))
		*kind = QuickNoteKind::Mark;
	else if (name == QLatin1String("start"))
		*kind = QuickNoteKind::Start;
	else
		return false;
	return true;
}

QString quickNoteHotkeyName(const QString &text)
{
	return QStringLiteral("tally_hook.quick_note.") + text;
}

QString QuickNotes::cleanText(const QString &text, bool *cut)
{
	// A text read from a file may be a megabyte long: only what can be kept
	// is looked at (line breaks and blanks at the start take no place).
	QString line;
	line.reserve(qMin(int(text.size()), maxLength * 2 + 2));
	int codePoints = 0;
	bool wasCut = false;
	const int size = int(text.size());
	for (int i = 0; i < size; ++i) {
		QChar c = text.at(i);
		if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
			if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
				++i;
			c = QLatin1Char(' ');
		}
		if (line.isEmpty() && c.isSpace())
			continue;
		const bool pair = c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate();
		if (codePoints == maxLength) {
			// Blanks at the end would be trimmed anyway.
			for (int j = i; j < size; ++j) {
				if (!text.at(j).isSpace()) {
					wasCut = true;
					break;
				}
			}
			break;
		}
		line += c;
		if (pair)
			line += text.at(++i);
		++codePoints;
	}
	if (cut)
		*cut = wasCut;
	return line.trimmed();
}

int QuickNotes::indexOf(const QString &text) const
{
	for (size_t i = 0; i < list.size(); ++i) {
		if (list[i].text == text)
			return int(i);
	}
	return -1;
}

QuickNotes::Refusal QuickNotes::check(const QString &cleanedText, int except) const
{
	if (cleanedText.isEmpty())
		return Refusal::Blank;
	const int same = indexOf(cleanedText);
	if (same >= 0 && same != except)
		return Refusal::Duplicate;
	if (except < 0 && size() >= maxCount)
		return Refusal::Full;
	return Refusal::None;
}

QuickNotes::Refusal QuickNotes::add(const QuickNote &note)
{
	const QuickNote cleaned{cleanText(note.text), note.kind};
	const Refusal refusal = check(cleaned.text);
	if (refusal == Refusal::None)
		list.push_back(cleaned);
	return refusal;
}

QuickNotes::Refusal QuickNotes::replace(int index, const QuickNote &note)
{
	if (index < 0 || index >= size())
		return Refusal::Blank;
	const QuickNote cleaned{cleanText(note.text), note.kind};
	const Refusal refusal = check(cleaned.text, index);
	if (refusal == Refusal::None)
		list[size_t(index)] = cleaned;
	return refusal;
}

bool QuickNotes::remove(int index)
{
	if (index < 0 || index >= size())
		return false;
	list.erase(list.begin() + index);
	return true;
}

bool QuickNotes::move(int from, int to)
{
	if (from < 0 || from >= size() || to < 0 || to >= size())
		return false;
	const QuickNote moved = list[size_t(from)];
	list.erase(list.begin() + from);
	list.insert(list.begin() + to, moved);
	return true;
}

void QuickNotes::load(const QString &text, const QString &kindName, LoadReport *report)
{
	++report->entries;
	if (size() >= maxCount) {
		++report->dropped;
		return;
	}
	QuickNote note;
	if (!parseQuickNoteKind(kindName, &note.kind)) {
		++report->broken;
		return;
	}
	bool cut = false;
	note.text = cleanText(text, &cut);
	if (check(note.text) != Refusal::None) {
		++report->broken;
		return;
	}
	if (cut)
		++report->cut;
	list.push_back(note);
}

} // namespace tallyhook
