// The session's settings of what a job converts, and their hand-over to the job as it starts.
#include "shell/shell.h"

JobSettings job_settings;

void apply_job_settings() {
    const JobSettings& s = job_settings;
    workspace.audio_format = s.audio_format;
    workspace.flac_level = s.flac_level;
    workspace.ogg_quality_hundredths = s.ogg_quality_hundredths;
    workspace.write_loops = s.write_loops;
    workspace.loop_settings = s.loop_settings;
    workspace.write_palettes = s.write_palettes;
    workspace.write_mipmaps = s.write_mipmaps;
    workspace.png_compression = s.png_compression;
    workspace.keep_folders = s.keep_folders;
}

bool job_writes_gallery(ConversionMode mode) {
    if (mode == MODE_PICTURES)
        return job_settings.picture_gallery;
    if (mode == MODE_SOUNDS)
        return job_settings.sound_gallery;
    return false;
}
