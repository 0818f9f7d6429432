// `list`: each member's facts as a line of text, or all of them as one JSON document on standard output.
#pragma once

#include <memory>

#include "cli/image_input.h"

// The listing's jobs write nothing: file names are given within the image's output folder.
int set_listing_folder();

class Listing {
public:
    explicit Listing(bool json);
    ~Listing();
    // The members between begin_image and end_image are the image's; they come from the job's facts.
    void begin_image(const ImageFile& image, const OpenImage& open);
    void end_image();
    // Writes the JSON document (text lines are written as they come): 0, or EXIT_NO_MEMORY when it
    // cannot be made.
    int finish();
    // A job of the run ran out of memory: what the document holds goes, and finish writes none.
    void abandon();

    struct State;

private:
    std::unique_ptr<State> state;
};
