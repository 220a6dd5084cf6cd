/*
 * Talks to obs-websocket through OBS proc handlers, so the module needs no link to it. Registering
 * the vendor comes first, because it finds the handler and the vendor pointer that the other calls
 * pass along. Each call packs its arguments into a calldata, reads the reply from the same
 * calldata and then frees it.
 */
#include "plugin/websocket-vendor.hpp"

#include "host/plugin-log.hpp"

namespace tallyhook {

namespace {

// obs-websocket copies this struct when a request is registered.
struct RequestCallback {
	WebSocketVendor::RequestFunction function;
	void *priv;
};

} // namespace

bool WebSocketVendor::registerVendor(const char *name)
{
	proc_handler_t *global = obs_get_proc_handler();
	calldata_t found = {};
	// Without obs-websocket nobody answers this proc, the handler stays null and registration ends
	// below.
	if (global && proc_handler_call(global, "obs_websocket_api_get_ph", &found))
		handler = static_cast<proc_handler_t *>(calldata_ptr(&found, "ph"));
	calldata_free(&found);
	if (!handler)
		return false;

	calldata_t registration = {};
	calldata_set_string(&registration, "name", name);
	// The call returning true means only that the proc exists; whether the name was accepted is in
	// "success". Both are needed before the vendor pointer is read.
	if (proc_handler_call(handler, "vendor_register", &registration) && calldata_bool(&registration, "success"))
		vendor = calldata_ptr(&registration, "vendor");
	calldata_free(&registration);
	return vendor != nullptr;
}

bool WebSocketVendor::registerRequest(const char *type, RequestFunction function, void *priv)
{
	if (!vendor)
		return false;
	RequestCallback callback = {function, priv};
	calldata_t call = {};
	calldata_set_ptr(&call, "vendor", vendor);
	calldata_set_string(&call, "type", type);
	calldata_set_ptr(&call, "callback", &callback);
	const bool ok = proc_handler_call(handler, "vendor_request_register", &call) && calldata_bool(&call, "success");
	calldata_free(&call);
	// Only accepted requests are remembered, so unregistering doesn't ask for the return of one
	// that was refused.
	if (ok)
		requests.emplace_back(type);
	return ok;
}

void WebSocketVendor::unregisterRequests()
{
	for (const std::string &type : requests) {
		calldata_t call = {};
		calldata_set_ptr(&call, "vendor", vendor);
		calldata_set_string(&call, "type", type.c_str());
		if (!proc_handler_call(handler, "vendor_request_unregister", &call) || !calldata_bool(&call, "success"))
			tallyhook_log(LOG_WARNING, "obs-websocket did not take back the request %s", type.c_str());
		calldata_free(&call);
	}
	// Emptied so that a second call does nothing: RemoteControl's destructor stops again after an
	// explicit stop. The vendor pointer stays set, so registered() remains true.
	requests.clear();
}

bool WebSocketVendor::emitEvent(const char *type, obs_data_t *data) const
{
	if (!vendor)
		return false;
	calldata_t call = {};
	calldata_set_ptr(&call, "vendor", vendor);
	calldata_set_string(&call, "type", type);
	calldata_set_ptr(&call, "data", data);
	const bool ok = proc_handler_call(handler, "vendor_event_emit", &call) && calldata_bool(&call, "success");
	calldata_free(&call);
	return ok;
}

} // namespace tallyhook
