// Committing at once: a worker's names, files, skips and counts change the job's shared state as they
// come.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "common/file_manifest.h"
#include "common/job_commit.h"
#include "common/job_limits.h"
#include "common/member_facts.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "common/replaced_file.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "common/written_file.h"
#include "common/output_name.h"

namespace {

class CommitAtOnce : public JobCommit {
public:
    int claim_name(Worker& worker, const OutputName& name, char* path, size_t capacity) override {
        return claim_output_name(worker, name, path, capacity);
    }

    // The order of the checks matters: job_begin_member counts the size as read even when it
    // refuses, while a member stopped by the read limit is never counted. With an image of 100
    // bytes and a read factor of 2, a member of 150 bytes leaves 50 to read, so a following one of
    // 60 is skipped.
    bool begin_member(Worker& worker, uint64_t member_size) override {
        const JobLedger& ledger = job_ledger();
        char reason[256];
        if (!job_may_read(member_size)) {
            snprintf(reason, sizeof reason, "its %" PRIu64 " bytes would make the members of this job more than %"
                     PRIu64 " times the image's %" PRIu64 " bytes", member_size, ledger.limits.job_read_factor,
                     ledger.image_bytes);
            skip(worker, 0, reason);
            return false;
        }
        if (!job_begin_member(member_size)) {
            snprintf(reason, sizeof reason, "%" PRIu64 " bytes of files in this job: the most an image of %" PRIu64
                     " bytes may give", ledger.byte_limit, ledger.image_bytes);
            skip(worker, 0, reason);
            return false;
        }
        if (job_files_spent()) {
            snprintf(reason, sizeof reason, "%" PRIu64 " files in this job: the most one job may give",
                     ledger.file_limit);
            skip(worker, 0, reason);
            return false;
        }
        return true;
    }

    bool reserve_bytes(Worker& /*worker*/, uint64_t bytes) override { return job_reserve_bytes(bytes); }

    bool reserve_file(Worker& /*worker*/) override { return job_reserve_file(); }

    PlatformFile hold_replaced(Worker& /*worker*/) override { return INVALID_FILE; }

    int file_made_whole(Worker& worker, HeldFile file) override {
        close_replaced_file(file.replaced);
        const bool named = platform_replace_file(file.temporary.c_str(), file.final_path.c_str()) == 0;
        if (!named) {
            // A name the system refuses is the member's fault; any other failure ends the job.
            if (platform_name_refused()) {
                output_refuse_name(worker, "cannot give its name to", file.final_path.c_str());
            } else {
                describe_failure(worker.output.failure, "cannot give its name to", file.final_path.c_str());
                job_adopt_failure(worker.output.failure);
            }
            platform_remove_file(file.temporary.c_str());
        }
        platform_forget_on_interrupt(file.interrupt_slot);
        if (!named)
            return -1;
        workspace.files_written++;
        deliver_written_file(file.final_path.c_str(), worker.member.path, file.facts);
        manifest_note_file(file.final_path.c_str(), worker.member, file.facts.picture, file.written);
        return 0;
    }

    bool keeps_cut_files() override { return keep_partial_on_stop; }

    void note_failure(Worker& worker) override { job_adopt_failure(worker.output.failure); }

    void skip(Worker& worker, int picture_number, const char* reason) override {
        workspace.members_skipped++;
        if (worker.member_facts != nullptr)
            worker.member_facts->skips.push_back({picture_number, reason});
        deliver_skip(worker.member.path, picture_number, reason);
    }

    void end_skips(Worker& worker, uint64_t unsaid) override {
        workspace.members_skipped += unsaid;
        if (unsaid == 0)
            return;
        if (worker.member_facts != nullptr)
            worker.member_facts->skips_unsaid += unsaid;
        deliver_skip(worker.member.path, MORE_SKIPS, std::to_string(unsaid).c_str());
    }

    void other_mode(Worker& /*worker*/) override { workspace.members_other_mode++; }

    void looped_stream(Worker& /*worker*/) override { workspace.streams_looped++; }

    void variants_left(Worker& /*worker*/, bool tables, bool levels) override {
        // One picture can add to both counters, so their sum is not a number of pictures.
        workspace.pictures_tables_left += tables ? 1 : 0;
        workspace.pictures_levels_left += levels ? 1 : 0;
    }

    void member_part(Worker& /*worker*/, uint64_t done, uint64_t whole, PartUnit unit) override {
        report_member_part(done, whole, unit);
    }

    bool keep_partial_on_stop = true;
};

// Returns the concrete class because output_keep_partial_on_stop sets a field that JobCommit does
// not expose.
CommitAtOnce& the_commit() {
    static CommitAtOnce commit;
    return commit;
}

}  // namespace

JobCommit& commit_at_once() {
    return the_commit();
}

void output_keep_partial_on_stop(bool keep) {
    the_commit().keep_partial_on_stop = keep;
}
