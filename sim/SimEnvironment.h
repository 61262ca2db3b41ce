#pragma once

#include <QString>

#include <memory>

class SimBridge;

// Chooses the bridge the program talks to, once at start-up, before any
// HidSmbus_* call:
//  - TAMSU_SIMULATE=<product string> selects the simulated bridge and
//    amplifier, with TAMSU_SIMULATE_SERIAL=<serial string> (default
//    "SIM00001") and TAMSU_SIMULATE_STATE=<file>, which keeps the EEPROM and
//    the controller memory from one run to the next (a missing file is a new
//    part);
//  - without TAMSU_SIMULATE the real bridge on USB is used.
// Returns false, with the reason in errorText, only when the state file exists
// but cannot be read; the simulation then runs on a new part and leaves that
// file untouched.
bool installBridgeBackendFromEnvironment(QString *errorText = nullptr);

// The simulated bridge installed by the call above, or null when the real
// bridge is in use.
std::shared_ptr<SimBridge> installedSimBridge();
