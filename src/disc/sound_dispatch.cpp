// Sound mode: a member whose first byte is 0x80 may be a sound stream.
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "sound/sound.h"

int convert_sound_member(Worker& worker, const uint8_t* member, uint32_t size, const char* base_name) {
    // An empty member has no first byte; what the buffer holds belongs to the member before.
    if (size == 0 || member[0] != 0x80)
        return 0;
    return convert_sound_stream(worker, member, worker.work_buffer, size, base_name);
}
