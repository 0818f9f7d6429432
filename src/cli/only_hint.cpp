// The walk of an image's member paths, for a hint when --only chose nothing.
#include "cli/only_hint.h"

#include <cstring>
#include <utility>

#include "common/path_pattern.h"
#include "disc/member_queue.h"

namespace {

// Takes each member's path and nothing else: no progress, nothing read.
class PathsOnly : public MemberQueue {
public:
    explicit PathsOnly(const std::vector<std::string>& patterns) : patterns(patterns) {}
    void progress(uint32_t, uint32_t, const Member&) override {}
    int take(const Member& member) override {
        if (!hint.empty())
            return 0;
        const char* slash = strrchr(member.path, '/');
        const char* name = slash != nullptr ? slash + 1 : member.path;
        for (const std::string& pattern : patterns)
            if (path_pattern_matches(pattern.c_str(), name)) {
                hint = std::string("patterns match the whole path on the disc (") + member.path +
                       "): did you mean --only '*/" + pattern + "'?";
                break;
            }
        return 0;
    }
    std::string hint;

private:
    const std::vector<std::string>& patterns;
};

}  // namespace

std::string only_pattern_hint(DiscKind kind, ConversionMode mode, const std::vector<std::string>& patterns) {
    PathsOnly paths(patterns);
    // Every member is walked: the job's patterns are set aside for the walk.
    std::vector<std::string> chosen;
    std::swap(chosen, workspace.only_patterns);
    const std::vector<std::string> folders_past = workspace.folders_past_directory;
    if (kind != 3)
        walk_iso_directory(paths, kind);
    else if (mode.sounds || mode.raw)
        walk_afs_archive(paths);
    std::swap(chosen, workspace.only_patterns);
    workspace.folders_past_directory = folders_past;
    return paths.hint;
}
