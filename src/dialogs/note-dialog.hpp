#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QtGlobal>

class QButtonGroup;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace tallyhook {

// One answer of the note popup. offsetMs counts back from the moment the popup was
// opened: 0 is now, -1 stands for "don't know". A custom answer reads its offset
// from the minutes-and-seconds row instead.
struct NoteChoice {
	QString label;
	qint64 offsetMs = 0;
	bool custom = false;
};

class NoteDialog : public QDialog {
	Q_OBJECT

public:
	NoteDialog(QWidget *parent, const QString &title, const QString &question, const QString &choicePrompt,
		   const QList<NoteChoice> &choices, int defaultChoice, bool confirmEmptyNote);
	~NoteDialog() override;

	QString note() const;
	qint64 chosenOffsetMs() const;

	void accept() override;

private:
	void updateCustomRow();

	QLineEdit *noteEdit = nullptr;
	QButtonGroup *choiceGroup = nullptr;
	QWidget *customRow = nullptr;
	QSpinBox *minutesSpin = nullptr;
	QSpinBox *secondsSpin = nullptr;
	QList<NoteChoice> choices;
	bool confirmEmptyNote = false;
};

} // namespace tallyhook
