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
//  - TAMSU_SIMULATE_PACE=<factor> runs the simulated bus on its virtual clock
//    and makes it take that factor of the simulated time in real time (1:
//    as long as a real bus; default 0, no waiting), so that a progress
//    display can be watched;
//  - without TAMSU_SIMULATE the real bridge on USB is used.
// Returns false, with the reason in errorText, when a state file exists but
// cannot be read, when the lists do not fit together (a count that does
// not match, a serial or a state file given twice), or when the pace is not a
// factor from 0 to 100; the simulation then runs
// anyway, each amplifier without what could not be used: a new part, a
// default serial.
bool installBridgeBackendFromEnvironment(QString *errorText = nullptr);

// The simulated bridges installed by the call above (empty when the real
// bridge is in use), and the first of them (null then).
QList<std::shared_ptr<SimBridge>> installedSimBridges();
std::shared_ptr<SimBridge> installedSimBridge();
