#pragma once

// tamsu-cli's exit statuses: success, a failure with a message on stderr,
// and a usage error.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
