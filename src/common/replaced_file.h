// The files that whole files will replace, held open until the rename has been done, so that the
// thread that renames has nothing to write nor to free (platform_prepare_replace).
#pragma once

#include "common/workspace.h"

// The file at path that the file being written (writing, still open) will replace, held open, while
// fewer than a few hundred are; INVALID_FILE when there is none or too many are held.
PlatformFile hold_replaced_file(PlatformFile writing, const char* path);
// Closes a held file (INVALID_FILE: nothing): what the replace left to free is freed now, on this thread.
void close_replaced_file(PlatformFile replaced);
