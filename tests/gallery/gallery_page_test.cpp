// The gallery page's text: escapes, links, a hostile model, WAV facts read back, the page's write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/workspace.h"
#include "common/written_file.h"
#include "gallery/gallery.h"
#include "test_files.h"

namespace {

// Matches may overlap, because the search resumes one character after the last hit and not after
// its end. The parts counted in these tests cannot overlap themselves, so there the result is the
// plain number of appearances.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Removes whatever an earlier run left before making the folder, so counts of files start from
// nothing. The path comes back without a closing slash; callers add their own.
std::string scratch(const std::string& name) {
    const std::string folder = std::string(VESSARYN_TEST_ROOT) + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

TEST(GalleryText, EscapesAndLinks) {
    EXPECT_EQ(html_escape(R"(<script>"a" & 'b'</script>)"),
              "&lt;script&gt;&quot;a&quot; &amp; &#39;b&#39;&lt;/script&gt;");
    // Only characters with a meaning in HTML change; UTF-8 letters and the tilde of a suffixed
    // name pass through as they are.
    EXPECT_EQ(html_escape("タイトル ~2.BMP"), "タイトル ~2.BMP");
    struct Link {
        const char* relative;
        const char* url;
    };
    // A slash stays, since it separates folders. Any other byte that could end or alter the link
    // is escaped one by one: ア is three bytes in UTF-8 and becomes %E3%82%A2, while # and ? would
    // otherwise start a fragment or a query.
    for (const Link& c : {Link{"TITLE~2.BMP", "TITLE~2.BMP"}, Link{"MY PICTURE.PNG", "MY%20PICTURE.PNG"},
                          Link{"アイ.BMP", "%E3%82%A2%E3%82%A4.BMP"}, Link{"BG/SUB/FACE.BMP", "BG/SUB/FACE.BMP"},
                          Link{"a#b?c%d&e'f\".WAV", "a%23b%3Fc%25d%26e%27f%22.WAV"}}) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(url_path(c.relative), c.url);
    }
}

TEST(GalleryText, PictureKinds) {
    struct Kind {
        int depth, colours;
        const char* text;
    };
    // The colour treatment is named only for 8-bit and 32-bit pictures here. The 4-, 16- and
    // 24-bit cases give the bare depth, whatever their second value.
    for (const Kind& c : {Kind{4, COLOURS_PALETTE, "4-bit"}, Kind{8, COLOURS_BLENDED, "8-bit, blended"},
                          Kind{8, COLOURS_ALPHA, "8-bit, with alpha"}, Kind{16, COLOURS_BLENDED, "16-bit"},
                          Kind{24, COLOURS_ALPHA, "24-bit"}, Kind{32, COLOURS_BLENDED, "32-bit, blended"},
                          Kind{32, COLOURS_ALPHA, "32-bit, with alpha"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gallery_picture_kind(c.depth, c.colours), c.text);
    }
}

// Whatever a model holds, the page has one script of its own and shows the rest as text.
TEST(GalleryPage, HostileNamesStayText) {
    // Holds a tag, a quote that would close an attribute, and an entity that is already escaped.
    // The last must come out as &amp;amp;, so text that looks escaped is escaped again.
    const std::string hostile = R"(<script>alert(1)</script>" onerror="alert(2)&amp;)";
    Gallery gallery;
    gallery.title = hostile;
    gallery.pictures.push_back({hostile + ".PNG", "DIR/" + hostile, 3, 2, hostile, {}, {}});
    GallerySound sound;
    sound.file = hostile + ".WAV";
    sound.member_path = hostile;
    sound.rate = 22050;
    sound.channels = 1;
    gallery.sounds.push_back(sound);
    gallery.skipped.push_back({hostile, 2, hostile});
    gallery.top_page = "../" + hostile + "/index.html";
    const std::string page = gallery_page(gallery);
    EXPECT_EQ(occurrences(page, "<script"), 1u);
    EXPECT_EQ(occurrences(page, "onerror=\""), 0u);
    // Title and heading; the card's filter text (name, path, kind), name, path and kind; the sound's
    // filter text, name and path; the skip's filter text (path, reason), path and reason.
    EXPECT_EQ(occurrences(page, "&lt;script&gt;alert(1)&lt;/script&gt;&quot; onerror=&quot;alert(2)&amp;amp;"), 16u);
    // In a link the same text takes percent escapes and not entities, so it adds nothing to the 16
    // above (2 + 6 + 4 + 4). The slash of the closing tag survives as a path separator.
    EXPECT_NE(page.find("src=\"%3Cscript%3Ealert%281%29%3C/script%3E%22%20onerror%3D%22alert%282%29%26amp%3B.PNG\""),
              std::string::npos);
    const std::string top = gallery_top_page(hostile, {{hostile, hostile + "/index.html", 1, 2, 3}});
    EXPECT_EQ(occurrences(top, "<script"), 1u);
    EXPECT_EQ(occurrences(top, "onerror=\""), 0u);
}

TEST(GalleryPage, ASoundsRateChannelsLengthAndLoop) {
    GallerySound sound;
    sound.file = "LOOP.WAV";
    sound.member_path = "BGM/LOOP.ADX";
    sound.rate = 32000;
    sound.channels = 2;
    sound.frames = 48000;
    sound.looped = true;
    sound.loop_start = 1000;
    // At 32,000 Hz the 48,000 frames last 1.5 seconds. Sample 47,999 lies at 1.49997 seconds and
    // is shown as 0:01.499, so milliseconds are cut off, not rounded; sample 1,000 lies at 0.03125
    // and gives 0:00.031.
    sound.loop_end = 47999;
    const std::string page = gallery_page({"T", {}, {sound}, {}, {}});
    EXPECT_NE(page.find("0:01.500 · 32,000 Hz · stereo · loop 0:00.031 – 0:01.499 (samples 1,000 – 47,999)"),
              std::string::npos);
}

namespace {

// The temporary files of the writers left in folder.
int temporaries_in(const std::string& folder) {
    int count = 0;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test,
    // and its true or false adds 1 or 0. Subfolders are not entered.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().rfind("~vessaryn-", 0) == 0;
    return count;
}

}  // namespace

TEST(GalleryWrite, ReplacesThePageAndNeverWritesThroughALink) {
    const std::string folder = scratch("gallery-write");
    // An empty result means success; a failure returns its reason as text.
    EXPECT_EQ(gallery_write_page(folder, "first"), "");
    EXPECT_EQ(gallery_write_page(folder, "second"), "");
    EXPECT_EQ(file_text(folder + "/index.html"), "second");
    EXPECT_EQ(temporaries_in(folder), 0);
#if !defined(_WIN32)
    write_file(folder + "/victim", {'v'});
    // The plain page must go first, as a symbolic link cannot be created under a name that exists.
    std::filesystem::remove(folder + "/index.html");
    std::filesystem::create_symlink(folder + "/victim", folder + "/index.html");
    // A second link under a name that a writer might pick for its unfinished file: writing through
    // either link would change the victim.
    std::filesystem::create_symlink(folder + "/victim", folder + "/index.html.partial");
    EXPECT_EQ(gallery_write_page(folder, "third"), "");
    EXPECT_EQ(file_text(folder + "/victim"), "v");
    // The link itself was replaced by a regular file, so the new text went to the page and not to
    // the link's target.
    EXPECT_FALSE(std::filesystem::is_symlink(folder + "/index.html"));
    EXPECT_EQ(file_text(folder + "/index.html"), "third");
#endif
    EXPECT_NE(gallery_write_page(folder + "/no such folder", "x"), "");
    // A folder in the page's place stays, and so does no temporary file.
    std::filesystem::remove(folder + "/index.html");
    // The inner folder keeps index.html from being empty, so it cannot simply give way to a file,
    // and its loss would show.
    std::filesystem::create_directories(folder + "/index.html/inside");
    EXPECT_EQ(gallery_write_page(folder, "fourth"), "cannot be put in place");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/index.html/inside"));
    EXPECT_EQ(temporaries_in(folder), 0);
}
