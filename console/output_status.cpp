/*
 * Keeps the first output failure in one static variable, which failed writes fill and the final
 * flush hands back.
 */
#include "output_status.h"

#include <cerrno>
#include <cstdio>

namespace quillet {
namespace {

int firstFailure = 0;

}  // namespace

void NoteFailedWrite(int error)
{
    if (firstFailure == 0)
        firstFailure = error != 0 ? error : EIO;
}

int FinishOutput()
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        NoteFailedWrite(errno);
    return firstFailure;
}

}  // namespace quillet
