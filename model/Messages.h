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

} // namespace Messages
