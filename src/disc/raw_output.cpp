// Raw mode: each member's bytes as they stand on the disc, and an OOCH member's decompressed bytes.
#include <cstring>

#include "common/output_file.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/member_kind.h"

namespace {

// The member's name: its path on the disc past its folders ("12/V012.ADX" or "12" for AFS entry 12,
// whose name is the part after the number, or the number when it has none).
const char* member_file_name(const Worker& worker) {
    const char* path = worker.member.path;
    const size_t folder = strlen(worker.member.folder);
    const char* name = strncmp(path, worker.member.folder, folder) == 0 ? path + folder : path;
    const char* slash = strrchr(name, '/');
    return slash == nullptr ? name : slash + 1;
}

int write_raw_file(Worker& worker, const uint8_t* bytes, size_t size, const char* more_extension) {
    char path[PATH_CAPACITY];
    if (output_claim_raw_path(worker, member_file_name(worker), more_extension, path, sizeof path) < 0 || output_create(worker, path) < 0)
        return -1;
    const int written = output_write(worker, bytes, size);
    return output_close(worker, written < 0) < 0 ? -1 : 0;
}

}  // namespace

int write_raw_member(Worker& worker, const uint8_t* member, uint32_t size) {
    if (write_raw_file(worker, member, size, "") < 0)
        return -1;
    if (member_kind(member, size) != MemberKind::OOCH)
        return 0;
    const size_t stated = ooch_stated_size(member, size);
    if (stated == 0)
        return report_skip(worker, -1, "no .unpacked file: the OOCH header is cut short or states no data");
    const size_t written = decompress_ooch(member, size, worker.work_buffer, WORK_BUFFER_BYTES);
    if (written < stated)
        return report_skip(worker, -1, "no .unpacked file: compressed data break off after %zu of %zu bytes", written, stated);
    worker.file_role = FileRole::UNPACKED;
    const int result = write_raw_file(worker, worker.work_buffer, stated, ".unpacked");
    worker.file_role = FileRole::RAW;
    return result;
}
