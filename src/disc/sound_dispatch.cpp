// Sound mode: a member of the stream kind (disc/member_kind.h) may be a sound stream.
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/member_kind.h"
#include "sound/sound.h"

int convert_sound_member(Worker& worker, const uint8_t* member, uint32_t size, const char* base_name) {
    // An empty member is of no kind; what the buffer holds belongs to the member before.
    if (member_kind(member, size) != MemberKind::STREAM)
        return 0;
    return convert_sound_stream(worker, member, worker.work_buffer, size, base_name);
}
