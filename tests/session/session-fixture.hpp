#pragma once

// The session on the fake host, without any widget. What it tells the user
// is kept in `messages`.

#include "tests/support/host-fixture.hpp"

#include <memory>

namespace tallyhook {

class SessionFixture : public HostFixture {
public:
	SessionFixture() : owned(std::make_unique<MarkerSession>())
	{
		test(*owned);
		QObject::connect(owned.get(), &MarkerSession::message,
				 [this](const QString &text) { messages << text; });
	}
	~SessionFixture() { owned.reset(); }

	QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }

	QStringList messages;

private:
	std::unique_ptr<MarkerSession> owned;
};

} // namespace tallyhook
