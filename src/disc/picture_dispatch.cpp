// Picture modes: the member's first four bytes choose its converter.
#include <cstring>

#include "common/member_facts.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "picture/picture.h"

namespace {

bool begins_with(const uint8_t* bytes, size_t size, const char* signature) {
    return size >= 4 && memcmp(bytes, signature, 4) == 0;
}

// What the member is, for a job that describes: the signature it begins with, when it is one of ours.
void note_kind(Worker& worker, const uint8_t* member, uint32_t size) {
    if (worker.member_facts == nullptr)
        return;
    for (const char* kind : {"TIM2", "pack", "OOCH"})
        if (begins_with(member, size, kind))
            worker.member_facts->kind = kind;
}

}  // namespace

int convert_picture_member(Worker& worker, uint8_t* member, size_t member_capacity, uint32_t size, const char* base_name) {
    uint8_t* work = worker.work_buffer;
    note_kind(worker, member, size);
    worker.member_pictures = 0;
    if (begins_with(member, size, "TIM2")) {
        // A file of one picture carries no index in its name.
        worker.member_pictures = tim2_picture_count(member, size);
        int picture_index = worker.member_pictures == 1 ? -1 : 0;
        return read_tim2(worker, member, size, work, WORK_BUFFER_BYTES, base_name, picture_index);
    }
    if (begins_with(member, size, "pack"))
        return walk_pack(worker, member, size, work, WORK_BUFFER_BYTES, base_name);
    if (begins_with(member, size, "OOCH")) {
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
        if (begins_with(work, written, "pack"))
            return walk_pack(worker, work, written, member, member_capacity, base_name);
    }
    return 0;
}
