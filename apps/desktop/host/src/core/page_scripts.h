#pragma once

namespace quorvel::host {

// Name of the script message channel between the page and the host.
inline constexpr const char* kBridgeChannel = "quorvel";

// Injected into every page before its own scripts: defines `window.__QUORVEL__` with
//   invoke(command, args) -> Promise (rejects with an Error carrying `kind`),
//   listen(event, handler) -> Promise<unlisten function>, emit(event, payload) -> Promise.
// Its presence is how the web client knows it runs in the desktop program.
extern const char* const kBridgeScript;

// Injected after the bridge: sends qualifying link clicks to the external opener.
extern const char* const kOpenerScript;

}  // namespace quorvel::host
