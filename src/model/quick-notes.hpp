#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace tallyhook {

// What a quick note's key makes: a mark, or the START of a clip (END takes
// the clip's note from its START, so it needs none).
enum class QuickNoteKind : qint32 {
	Mark = 0,
	Start = 1,
};

// A preset note with a key of its own: one press, one marker with this note.
struct QuickNote {
	QString text;
	QuickNoteKind kind = QuickNoteKind::Mark;
};

bool operator==(const QuickNote &a, const QuickNote &b);
bool operator!=(const QuickNote &a, const QuickNote &b);

// The kind as the settings file and the remote tools name it: "mark", "start".
QString quickNoteKindName(QuickNoteKind kind);
// False for any other name.
bool parseQuickNoteKind(const QString &name, QuickNoteKind *kind);

// The name of a quick note's hotkey, by which obs-websocket's
// TriggerHotkeyByName presses it: "tally_hook.quick_note.Goal".
QString quickNoteHotkeyName(const QString &text);

// The user's quick notes, in their order: at most maxCount, each text one
// line of at most maxLength characters (Unicode code points), none blank,
// no two alike.
class QuickNotes {
public:
	static constexpr int maxCount = 20;
	static constexpr int maxLength = 200;

	// Why a text cannot be taken.
	enum class Refusal {
		None,
		Blank,     // empty, or only blanks
		Duplicate, // another quick note has this text
		Full,      // maxCount notes already
	};

	// The text as a quick note holds it: every line break (CR LF, CR, LF)
	// one space, no blanks at either end, cut to maxLength (never inside a
	// surrogate pair). *cut tells whether it was cut.
	static QString cleanText(const QString &text, bool *cut = nullptr);

	int size() const { return int(list.size()); }
	bool isEmpty() const { return list.empty(); }
	const QuickNote &at(int index) const { return list.at(size_t(index)); }
	const std::vector<QuickNote> &notes() const { return list; }
	// The index of the quick note with exactly this text, or -1.
	int indexOf(const QString &text) const;

	// Whether a cleaned text could be added (except -1) or could replace the
	// note at except.
	Refusal check(const QString &cleanedText, int except = -1) const;
	// The text is cleaned first. Nothing changes when refused.
	Refusal add(const QuickNote &note);
	Refusal replace(int index, const QuickNote &note);
	bool remove(int index);
	// Moves the note at from to the place to (both indexes of the list).
	bool move(int from, int to);
	void clear() { list.clear(); }

	// A list read from a file: what it held beyond the limits is dropped or
	// cut, and told.
	struct LoadReport {
		int entries = 0; // entries read
		int broken = 0;  // not a quick note (no text, an unknown kind), blank or a duplicate
		int dropped = 0; // beyond maxCount
		int cut = 0;     // texts cut to maxLength
		bool changed() const { return broken || dropped || cut; }
	};
	// One entry of such a list, in order.
	void load(const QString &text, const QString &kindName, LoadReport *report);

private:
	std::vector<QuickNote> list;
};

} // namespace tallyhook
