// The job's limits, its counts and its failure.
#include "common/job_limits.h"

#include <algorithm>
#include <cstdio>

#include "common/platform.h"

namespace {

// Keeps one process-wide ledger of bytes read, bytes written and files given, with the text of the
// last failure. job_set_limits stores the factors and lifts the computed limits, so job_begin must
// follow to derive them from the image's size and zero the counts. Direct writing uses the reserve
// calls, which check and count together; a member converted ahead is weighed by job_room and
// counted separately by job_count_member. Nothing here locks.
struct JobState {
    JobLedger ledger;
    char failure[OUTPUT_FAILURE_BYTES] = {};  // the last write that failed: what, where, why
};

JobState job;

uint64_t scaled_limit(uint64_t size, uint64_t factor, uint64_t floor) {
    // Dividing first detects an overflow before it happens, and the result is then UINT64_MAX. A
    // member of 1,000 bytes at factor 1,024 scales to 1,024,000, so a floor of 4 GiB wins; factor
    // 0 leaves just the floor.
    uint64_t scaled = factor != 0 && size > UINT64_MAX / factor ? UINT64_MAX : size * factor;
    return scaled > floor ? scaled : floor;
}

}  // namespace

const JobLedger& job_ledger() {
    return job.ledger;
}

void job_set_limits(const OutputLimits& limits) {
    JobLedger& ledger = job.ledger;
    ledger.limits = limits;
    ledger.byte_limit = UINT64_MAX;
    ledger.bytes = 0;
    ledger.read_limit = UINT64_MAX;
    ledger.read_bytes = 0;
    ledger.file_limit = UINT64_MAX;
    ledger.files = 0;
    ledger.spent = false;
}

void job_begin(int64_t image_size) {
    JobLedger& ledger = job.ledger;
    ledger.image_bytes = image_size > 0 ? static_cast<uint64_t>(image_size) : 0;
    ledger.byte_limit = scaled_limit(ledger.image_bytes, ledger.limits.job_factor, ledger.limits.job_floor_bytes);
    ledger.bytes = 0;
    ledger.read_limit = scaled_limit(ledger.image_bytes, ledger.limits.job_read_factor, 0);
    ledger.read_bytes = 0;
    ledger.file_limit = ledger.limits.job_files;
    ledger.files = 0;
    ledger.spent = false;
    job.failure[0] = '\0';
}

uint64_t job_member_byte_limit(uint64_t member_size) {
    return scaled_limit(member_size, job.ledger.limits.member_factor, job.ledger.limits.member_floor_bytes);
}

bool job_may_read(uint64_t member_bytes) {
    const JobLedger& ledger = job.ledger;
    // The minimum keeps the subtraction from wrapping, as read_bytes is added to unchecked and can
    // pass the limit; then only an empty member fits.
    return member_bytes <= ledger.read_limit - std::min(ledger.read_bytes, ledger.read_limit);
}

bool job_begin_member(uint64_t member_size) {
    JobLedger& ledger = job.ledger;
    ledger.read_bytes += member_size;
    return ledger.bytes < ledger.byte_limit && !ledger.spent;
}

bool job_reserve_bytes(uint64_t bytes) {
    JobLedger& ledger = job.ledger;
    if (ledger.spent || ledger.bytes + bytes > ledger.byte_limit) {
        // Once set, even a smaller write that would fit is refused until the ledger is reset.
        ledger.spent = true;
        return false;
    }
    ledger.bytes += bytes;
    return true;
}

bool job_reserve_file() {
    JobLedger& ledger = job.ledger;
    if (ledger.files >= ledger.file_limit)
        return false;
    ledger.files++;
    return true;
}

bool job_files_spent() {
    return job.ledger.files >= job.ledger.file_limit;
}

JobRoom job_room(uint64_t member_size, uint64_t member_bytes, uint64_t member_files) {
    const JobLedger& ledger = job.ledger;
    if (!job_may_read(member_size) || ledger.spent || ledger.bytes >= ledger.byte_limit || job_files_spent())
        return JobRoom::SPENT;
    // Both counts are below their limits here, so neither subtraction wraps. With 100 bytes
    // allowed and 90 counted, a member of 10 fits and one of 11 is CROSSED.
    if (member_bytes > ledger.byte_limit - ledger.bytes || member_files > ledger.file_limit - ledger.files)
        return JobRoom::CROSSED;
    return JobRoom::FITS;
}

void job_count_member(uint64_t member_size, uint64_t member_bytes, uint64_t member_files) {
    job.ledger.read_bytes += member_size;
    job.ledger.bytes += member_bytes;
    job.ledger.files += member_files;
}

void job_uncount_member(uint64_t member_bytes, uint64_t member_files) {
    // The member's size stays in read_bytes; only its output is taken back, never below zero.
    job.ledger.bytes -= std::min(member_bytes, job.ledger.bytes);
    job.ledger.files -= std::min(member_files, job.ledger.files);
}

const char* job_failure() {
    return job.failure;
}

void job_adopt_failure(const char* failure) {
    snprintf(job.failure, sizeof job.failure, "%s", failure);
}

void describe_failure(char* failure, const char* what, const char* path) {
    char reason[256];
    platform_error_text(reason, sizeof reason);
    // A text cut short still names the failure; the path is never longer than PATH_CAPACITY.
    if (snprintf(failure, OUTPUT_FAILURE_BYTES, "%s %s: %s", what, path, reason) < 0)
        failure[0] = '\0';
}
