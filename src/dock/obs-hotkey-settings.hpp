#pragma once

#include <functional>

namespace tallyhook {

// Opens OBS's settings at their Hotkeys page and returns once they are
// closed; empty when this OBS has no settings to open (no main window, or
// none with OBS's Settings action).
std::function<void()> obsHotkeySettings();

} // namespace tallyhook
