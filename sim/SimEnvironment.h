#pragma once

#include <QList>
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
//  - several simulated amplifiers, each on a bridge of its own: the product
//    strings separated by ';' in TAMSU_SIMULATE, and as many serial strings
//    (default "SIM00001", "SIM00002", ...) and state files (an empty one:
//    none) in the other two, by the same separator;
//  - without TAMSU_SIMULATE the real bridge on USB is used.
// Returns false, with the reason in errorText, when a state file exists but
// cannot be read, or when the lists do not fit together (a count that does
// not match, a serial or a state file given twice); the simulation then runs
// anyway, each amplifier without what could not be used: a new part, a
// default serial.
bool installBridgeBackendFromEnvironment(QString *errorText = nullptr);

// The simulated bridges installed by the call above (empty when the real
// bridge is in use), and the first of them (null then).
QList<std::shared_ptr<SimBridge>> installedSimBridges();
std::shared_ptr<SimBridge> installedSimBridge();
