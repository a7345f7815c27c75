// Whether Quillet's output reached its end: a full disk, /dev/full or a closed
// standard output must not pass for success.
#pragma once

namespace quillet {

// Keeps the reason (an errno value) of the first write that failed.
void NoteFailedWrite(int error);

// Flushes standard output; then the reason of the first failed write, or 0
// when all the output went through.
int FinishOutput();

}  // namespace quillet
