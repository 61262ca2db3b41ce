#pragma once

#include <QString>

// The texts the program shows the user. The window, the command-line tool and
// the amplifier link share them, so that a script sees the window's words.
namespace Messages {

inline const char *const ErrorOpeningFile = "Error opening file!";
inline const char *const ErrorProcessingConfiguration = "Error processing configuration! Operation Cancelled.";
inline const char *const FailedReadingConfiguration = "ERROR: Failed reading configuration!";
inline const char *const FailedReadingModelConfiguration = "ERROR: Failed reading model-specific configuration!";

// Where installers find the latest version of the program.
inline const char *const VendorWebAddress = "www.tamsu-quelmor.example";

// The refusal of a design whose settings format is newer than this program's,
// as rich text for the message box (headline as given) and as plain text.
QString versionConflictRichText(const QString &headline);
QString versionConflictPlainText(const QString &headline);
inline const char *const LoadVersionConflictHeadline = "WARNING: CANNOT COMPLETE REQUESTED ACTION!";
inline const char *const SaveVersionConflictHeadline = "WARNING: CANNOT SAVE CONFIGURATION TO AMPLIFIER";

// The amplifier link. Connecting:
inline const char *const AlreadyConnected = "Already Connected to Device!";
inline const char *const NoBridgeFound = "Could not find subwoofer on USB port. Please attach and try again.";
inline const char *const BridgeOpenFailed =
    "ERROR! Device detected but connection could not be opened. Try disconnecting / reconnecting and try again.";
inline const char *const AmplifierOffAtConnect =
    "WARNING: Amplifier is OFF (or in STANDBY). Make sure Amplifier's POWER switch and POWER MODE switch are both in "
    "'ON' position! Then try again...";
// A serial string asked for (tamsu-cli --serial, the chooser's remembered
// choice) that no attached amplifier has.
QString serialNotAttached(const QString &serial);
// A failed transfer while connected, shown in a warning box with this title.
inline const char *const ConnectionLostTitle = "ERROR!";
inline const char *const ConnectionLost = "Connection lost! Please check cables and try again.";
// Supervision finding the bridge gone or the amplifier off (rich text; the
// second has no closing div, as the window has always shown it).
inline const char *const SupervisionBridgeGone =
    "<div align='center'><h2>Connection Lost!</h2><p>Check USB cable...</p></div>";
inline const char *const SupervisionAmplifierOff =
    "<div align='center'><h2>CONNECTION LOST!</h2><p>Amplifier is OFF (or in STANDBY). Make sure Amplifier's POWER "
    "switch and POWER MODE switch are both in 'ON' position! Then you may try to reconnect.</p>";
// Saving to and loading from the amplifier:
inline const char *const WriteParamBlockFailed = "write param block failed!";
inline const char *const WriteMasterBlockFailed = "write master block failed!";
inline const char *const WriteCompressedXmlFailed = "write compressed XML failed!";
inline const char *const LoadingFromDeviceFailed = "ERROR loading Config from device!";
// Second lines: what the amplifier holds, and what to do about a model mismatch.
inline const char *const NothingStoredDetail =
    "The amplifier holds no stored design yet: connect again and choose PUSH to store one first.";
inline const char *const WrongModelDetail =
    "Load a design made for this amplifier's model (Create New Design while connected gives its default), "
    "or an Unassigned design, and save again.";
// A save that replaced a stored design it could not read (the save succeeded).
inline const char *const StoredDesignReplaced =
    "The amplifier's previous stored design was unreadable and has been replaced.";
// A design whose image would not fit the amplifier's memory (nothing is written).
inline const char *const ConfigurationTooLarge =
    "ERROR: Configuration too large for the amplifier's memory! Nothing was saved.";
// The verified save. Reading what the amplifier holds where the save writes
// failed: nothing was written.
inline const char *const SavePreReadFailed =
    "ERROR: Could not read the amplifier's memory before saving! Nothing was written.";
// Reading back what was written failed, or it differs from what was written
// (block: "master block" or "compressed XML"; address: the first byte that
// differs, as 0xHHHH).
QString saveReadBackFailed(const QString &block);
// Reading what the amplifier holds when it was connected failed (the connection is closed).
inline const char *const HeldDesignReadFailed =
    "ERROR: Could not read the amplifier's stored design! Check cables and try again.";
// The master block and the stored design could not be read to compare them.
inline const char *const StoredImageUnreadable = "ERROR: Could not read the amplifier's memory!";
QString saveNotVerified(const QString &block, quint16 firstDifference);
// "ERROR: Cannot save <model> configuration into <target> device!"
QString cannotSaveModel(const QString &designModel, const QString &target);
// "Firmware Version '<c>'" followed by eleven blanks.
QString firmwareVersionText(char version);

} // namespace Messages
