#pragma once

// A vendor of obs-websocket's plug-in API. obs-websocket offers it through
// proc handlers: its own handler is found through the global one, and the
// vendor, its requests and its events go through that.

#include "host/obs-host.hpp"

#include <string>
#include <vector>

namespace tallyhook {

class WebSocketVendor {
public:
	// Runs on one of obs-websocket's worker threads and fills response.
	using RequestFunction = void (*)(obs_data_t *request, obs_data_t *response, void *priv);

	// False when obs-websocket is not loaded or refuses the name. Call it
	// from obs_module_post_load, once every module is loaded.
	bool registerVendor(const char *name);
	bool registerRequest(const char *type, RequestFunction function, void *priv);
	// Takes back every request registered here, so that obs-websocket no
	// longer calls into this module.
	void unregisterRequests();
	bool emitEvent(const char *type, obs_data_t *data) const;
	bool registered() const { return vendor != nullptr; }

private:
	proc_handler_t *handler = nullptr;
	void *vendor = nullptr;
	std::vector<std::string> requests;
};

} // namespace tallyhook
