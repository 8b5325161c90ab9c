#pragma once

namespace plovik {

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG instead of the process being killed
// by SIGXFSZ without a word, so the store reports it like a full disk. Programs call it first thing in main:
// the core itself installs no signal handling.
void ignoreFileSizeSignal();

}  // namespace plovik
