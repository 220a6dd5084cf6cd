#pragma once

// Answers modal dialogs and message boxes that a test opens with a blocking exec().
//
//	ModalAnswer answers;
//	answers.then("QMessageBox", ModalAnswer::click(QStringLiteral("Go back")));
//	saveButton->click(); // runs the box's exec(); the answer closes it
//	QVERIFY(answers.allAnswered());
//
// Steps are answered in order, each once, by polling QApplication::activeModalWidget()
// while the nested event loop runs. Modal widgets that no step asks for are rejected
// and listed in unexpected(), so a wrong extra box fails the test instead of hanging it.
// When a step's widget does not show up within the time limit, or a modal widget is still
// open that long after the last step, every open modal widget is rejected and timedOut()
// is set, so exec() always returns.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QList>
#include <QMetaObject>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tallyhook {

class ModalAnswer {
public:
	// Acts on the modal widget; false when it could not (the widget is then rejected).
	using Action = std::function<bool(QWidget *modal)>;

	// What a step saw of its widget; the texts are filled for message boxes.
	struct Seen {
		QString className;
		QString title;
		QString text;
		QString informativeText;
	};

	explicit ModalAnswer(int timeLimitMs = 5000) : limitMs(timeLimitMs)
	{
		timer.setInterval(5);
		QObject::connect(&timer, &QTimer::timeout, &timer, [this]() { poll(); });
		timer.start();
		clock.start();
	}

	~ModalAnswer() { timer.stop(); }

	ModalAnswer(const ModalAnswer &) = delete;
	ModalAnswer &operator=(const ModalAnswer &) = delete;

	// Adds a step: the next modal widget that inherits className gets action.
	ModalAnswer &then(const char *className, Action action)
	{
		steps.append(Step{QString::fromLatin1(className), std::move(action)});
		clock.restart();
		return *this;
	}

	int answeredCount() const { return answered; }
	bool allAnswered() const { return answered == steps.size() && !timeUp && problems.isEmpty(); }
	bool timedOut() const { return timeUp; }
	const QList<Seen> &seen() const { return seenList; }
	// Class names of modal widgets that appeared although no step asked for them.
	const QStringList &unexpected() const { return extras; }
	// Actions that could not act, such as a button text that was not found.
	const QStringList &failures() const { return problems; }

	// Clicks the visible button whose text, without the mnemonic "&", is text.
	static Action click(const QString &text)
	{
		return [text](QWidget *modal) {
			const QList<QAbstractButton *> buttons = modal->findChildren<QAbstractButton *>();
			for (QAbstractButton *button : buttons) {
				QString shown = button->text();
				shown.remove(QLatin1Char('&'));
				if (shown == text && button->isVisible() && button->isEnabled()) {
					button->click();
					return true;
				}
			}
			return false;
		};
	}

	// Clicks a standard button of a message box or of a dialog's button box.
	static Action click(QDialogButtonBox::StandardButton which)
	{
		return [which](QWidget *modal) {
			QAbstractButton *button = nullptr;
			if (auto *box = qobject_cast<QMessageBox *>(modal)) {
				button = box->button(static_cast<QMessageBox::StandardButton>(which));
			} else {
				const QList<QDialogButtonBox *> boxes = modal->findChildren<QDialogButtonBox *>();
				for (QDialogButtonBox *buttonBox : boxes) {
					if ((button = buttonBox->button(which)))
						break;
				}
			}
			if (!button || !button->isEnabled())
				return false;
			button->click();
			return true;
		};
	}

	// Presses a key on the widget that has the focus inside the modal widget.
	static Action press(int key)
	{
		return [key](QWidget *modal) {
			QWidget *target = modal->focusWidget() ? modal->focusWidget() : modal;
			QKeyEvent keyPress(QEvent::KeyPress, key, Qt::NoModifier);
			QKeyEvent keyRelease(QEvent::KeyRelease, key, Qt::NoModifier);
			QApplication::sendEvent(target, &keyPress);
			QApplication::sendEvent(target, &keyRelease);
			return true;
		};
	}

	// Runs a test's own code on the modal widget, cast to T.
	template<typename T> static Action with(std::function<void(T *)> code)
	{
		return [code](QWidget *modal) {
			T *widget = qobject_cast<T *>(modal);
			if (!widget)
				return false;
			code(widget);
			return true;
		};
	}

private:
	struct Step {
		QString className;
		Action action;
	};

	static void rejectWidget(QWidget *modal)
	{
		if (auto *dialog = qobject_cast<QDialog *>(modal))
			dialog->reject();
		else
			modal->close();
	}

	bool handledBefore(QWidget *modal) const
	{
		for (const QPointer<QWidget> &widget : handled) {
			if (widget == modal)
				return true;
		}
		return false;
	}

	void poll()
	{
		QWidget *modal = QApplication::activeModalWidget();
		const bool waiting = nextStep < steps.size();

		if (modal && modal->isVisible() && !handledBefore(modal)) {
			if (!waiting) {
				handled.append(modal);
				extras.append(QString::fromLatin1(modal->metaObject()->className()));
				rejectWidget(modal);
				return;
			}
			if (inheritsStep(modal, steps.at(nextStep).className)) {
				answer(modal);
				return;
			}
		}

		// A step whose widget never shows, or a dialog that stays open after the last step,
		// would block the test's exec() for good.
		if ((waiting || modal) && clock.elapsed() > limitMs) {
			timeUp = true;
			problems.append(waiting ? QStringLiteral("timed out waiting for step %1 (%2)")
							  .arg(nextStep + 1)
							  .arg(steps.at(nextStep).className)
						: QStringLiteral("timed out: %1 stayed open after the last step")
							  .arg(QString::fromLatin1(modal->metaObject()->className())));
			nextStep = int(steps.size());
			rejectAll();
		}
	}

	// Our own dialogs are named without their namespace.
	static bool inheritsStep(const QWidget *modal, const QString &className)
	{
		return modal->inherits(className.toLatin1().constData()) ||
		       modal->inherits(("tallyhook::" + className).toLatin1().constData());
	}

	void answer(QWidget *modal)
	{
		// Advance first: the action may run a nested exec() that polls again.
		const Action action = steps.at(nextStep).action;
		++nextStep;
		++answered;
		clock.restart();
		handled.append(modal);

		Seen entry;
		entry.className = QString::fromLatin1(modal->metaObject()->className());
		entry.title = modal->windowTitle();
		if (auto *box = qobject_cast<QMessageBox *>(modal)) {
			entry.text = box->text();
			entry.informativeText = box->informativeText();
		}
		seenList.append(entry);

		// Queued, so that this poll returns first: Qt does not fire a timer again while its own
		// timeout runs, and an action that opens a nested box needs the next step to be polled.
		const QPointer<QWidget> guard(modal);
		const int number = nextStep;
		QMetaObject::invokeMethod(
			&timer,
			[this, action, guard, number, entry]() {
				if (!guard) {
					problems.append(QStringLiteral("step %1: %2 closed before the answer")
								.arg(number)
								.arg(entry.className));
					return;
				}
				if (!action(guard)) {
					problems.append(QStringLiteral("step %1 could not act on %2")
								.arg(number)
								.arg(entry.className));
					if (guard && guard->isVisible())
						rejectWidget(guard);
				}
			},
			Qt::QueuedConnection);
	}

	void rejectAll()
	{
		// Bounded: a widget that refuses to close must not spin this loop forever.
		for (int i = 0; i < 16; ++i) {
			QWidget *modal = QApplication::activeModalWidget();
			if (!modal)
				break;
			rejectWidget(modal);
		}
	}

	QTimer timer;
	QElapsedTimer clock;
	int limitMs;
	QList<Step> steps;
	int nextStep = 0;
	int answered = 0;
	bool timeUp = false;
	QList<QPointer<QWidget>> handled;
	QList<Seen> seenList;
	QStringList extras;
	QStringList problems;
};

} // namespace tallyhook
