// A job's gallery collected as the job runs: every file reported written and every skip, in the
// order they come, then written as the page of the output folder.
#pragma once

#include <string>

#include "common/skip_report.h"

// Takes the written-file receiver and the skip receiver for the job about to run; forward, the front
// end's own skip receiver, is still called for every skip. The page is titled with the file name of
// image, the disc image's path (UTF-8), and links top_page (relative to it) when not empty.
void gallery_collect(const std::string& image, SkipReceiver forward, const std::string& top_page = {});

struct GalleryLink;

// Ends the collection: reads each sound's facts from its file and writes the page into the output
// folder (workspace.program_directory). Empty, or what went wrong with the page. link, when given,
// gets the page's title and counts, for a top page of several images.
std::string gallery_finish(GalleryLink* link = nullptr);
// The same for a job that writes the playlist (PLAYLIST_NAME) beside its files, and the page when
// page is set. Empty, or the file and what went wrong with it.
std::string gallery_finish_files(GalleryLink* link, bool page, bool playlist);
