#pragma once

#include <cstdint>

// How the amplifier is reached: the USB ids of its HID-to-SMBus bridge and
// the SMBus targets behind it, in the 8-bit (write) form the bridge expects
// (the 7-bit address shifted left by one).
namespace AmplifierBus {

// USB ids of the amplifier's bridge.
constexpr uint16_t VendorId = 0x10C4;
constexpr uint16_t ProductId = 0x87B2;

// The DSP, which takes the live frames.
constexpr uint8_t DspAddress = 0x68;
// The controller: firmware version, parameter memory, power and settings.
constexpr uint8_t ControllerAddress = 0xC4;
// The serial EEPROM that keeps the stored design.
constexpr uint8_t EepromAddress = 0xA0;

} // namespace AmplifierBus
