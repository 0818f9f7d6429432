// Picture modes: the member's kind (disc/member_kind.h) chooses its converter.
#include "common/member_facts.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/member_kind.h"
#include "picture/picture.h"

namespace {

// What the member is, for a job that describes: its kind's name, when it is a kind of pictures.
void note_kind(Worker& worker, const uint8_t* member, uint32_t size) {
    if (worker.member_facts == nullptr)
        return;
    const MemberSignature* row = member_signature(member, size);
    if (row != nullptr && row->becomes == MemberBecomes::PICTURES)
        worker.member_facts->kind = row->name;
}

}  // namespace

int convert_picture_member(Worker& worker, uint8_t* member, size_t member_capacity, uint32_t size, const char* base_name) {
    uint8_t* work = worker.work_buffer;
    note_kind(worker, member, size);
    worker.member_pictures = 0;
    const MemberKind kind = member_kind(member, size);
    if (kind == MemberKind::TIM2) {
        // A file of one picture carries no index in its name.
        worker.member_pictures = tim2_picture_count(member, size);
        int picture_index = worker.member_pictures == 1 ? -1 : 0;
        return read_tim2(worker, member, size, work, WORK_BUFFER_BYTES, base_name, picture_index);
    }
    if (kind == MemberKind::PACK)
        return walk_pack(worker, member, size, work, WORK_BUFFER_BYTES, base_name);
    if (kind == MemberKind::OOCH) {
        // The pack that comes out is walked where it lies, with the member's buffer, whose compressed
        // bytes are done with, taking the direct pixels. Only the bytes written this time count:
        // what an earlier member left in the work buffer is not a pack.
        const size_t written = decompress_ooch(member, size, work, WORK_BUFFER_BYTES);
        const size_t stated = ooch_stated_size(member, size);
        if (worker.member_facts != nullptr)
            worker.member_facts->unpacked_bytes = stated;
        if (stated == 0)
            return report_skip(worker, -1, "no compressed data: the OOCH header is cut short or states none");
        // Data that break off early are still walked: the pictures that came out whole are kept.
        if (written < stated)
            report_skip(worker, -1, "compressed data break off after %zu of %zu bytes", written, stated);
        if (member_kind(work, written) == MemberKind::PACK)
            return walk_pack(worker, work, written, member, member_capacity, base_name);
    }
    return 0;
}
