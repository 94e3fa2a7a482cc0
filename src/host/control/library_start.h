#pragma once
// What the library does when the host loads and unloads it: the registrations of the layers
// below (engine, balance, scripts, server hooks, the URL probe and the error-page viewer) and
// the global property map read from and written to "config.cfg"; at the start it removes what
// killed processes left behind under the root folder (core::SweepLeftBehindFiles).
namespace tw::host {

// Runs once per process; later calls do nothing. A root folder that is not the user's own
// (text::RootRefusal) raises its message and starts nothing.
void StartLibrary();
// Writes the property map back (errors ignored).
void UnloadLibrary();

}  // namespace tw::host
