// `list`: each member's facts as a line of text, or all of them as one JSON document on standard output,
// both written as each member is described.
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
    // Ends the JSON document.
    void finish();
    // A job of the run ran out of memory (before end_image): the document breaks off where it stands,
    // unended, so no reader takes what was listed for the whole.
    void abandon();

    struct State;

private:
    std::unique_ptr<State> state;
};
