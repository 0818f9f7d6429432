// The gallery pages: HTML, CSS and a little JavaScript in one file that needs nothing else.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/number_text.h"
#include "common/workspace.h"
#include "gallery/gallery.h"

namespace {

// Thumbnails fit a box of this size; pictures smaller than it are enlarged by whole factors (up to 4).
constexpr int THUMB_WIDTH = 160;
constexpr int THUMB_HEIGHT = 120;
constexpr int THUMB_MAX_ENLARGEMENT = 4;

constexpr const char* PAGE_STYLE = R"CSS(
:root { color-scheme: light dark; --line: #8884; --muted: #777; --accent: #3a6ee8;
  --checker: repeating-conic-gradient(#c8c8c8 0% 25%, #f4f4f4 0% 50%) 0 0 / 16px 16px; }
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.4 system-ui, sans-serif; }
header { position: sticky; top: 0; z-index: 1; display: flex; flex-wrap: wrap; gap: 8px 16px;
  align-items: center; padding: 10px 16px; background: Canvas; border-bottom: 1px solid var(--line); }
h1 { font-size: 18px; margin: 0; }
h2 { font-size: 16px; margin: 20px 0 8px; }
#filter { flex: 1 1 240px; max-width: 420px; padding: 6px 8px; font: inherit; }
.counts, .muted { color: var(--muted); }
main { padding: 0 16px 24px; }
[hidden] { display: none !important; }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(176px, 1fr)); gap: 10px; }
.card { margin: 0; padding: 6px; border: 1px solid var(--line); border-radius: 6px; content-visibility: auto;
  contain-intrinsic-size: auto 200px; }
.thumb { display: flex; align-items: center; justify-content: center; height: 124px; background: var(--checker); }
.thumb img.pixelated, #viewer img { image-rendering: pixelated; }
figcaption, .sound { overflow-wrap: anywhere; }
.name { display: block; font-weight: 600; }
.path, .facts { display: block; color: var(--muted); font-size: 12px; }
.sound { display: grid; grid-template-columns: minmax(200px, 1fr) minmax(260px, 2fr); gap: 2px 16px;
  align-items: center; padding: 6px 0; border-bottom: 1px solid var(--line); }
.sound audio { width: 100%; }
.skipped li { margin: 2px 0; }
.reason { color: #c33; }
#viewer { position: fixed; inset: 0; z-index: 2; display: flex; flex-direction: column; background: #000c; }
#viewer .bar { display: flex; gap: 8px; align-items: center; padding: 8px 12px; color: #fff; background: #000; }
#viewer .bar span { flex: 1; overflow-wrap: anywhere; }
#viewer button, #viewer a { font: inherit; color: #fff; background: #333; border: 1px solid #666;
  border-radius: 4px; padding: 2px 8px; text-decoration: none; cursor: pointer; }
#viewer .stage { flex: 1; overflow: auto; display: flex; }
#viewer img { margin: auto; background: var(--checker); }
.images { padding-left: 20px; }
)CSS";

constexpr const char* PAGE_SCRIPT = R"JS(
(function () {
  'use strict';
  const filter = document.getElementById('filter');
  const groups = Array.from(document.querySelectorAll('[data-group]'), function (group) {
    return {
      shown: group.querySelector('.shown'),
      items: Array.from(group.querySelectorAll('[data-find]'), function (item) {
        return [item, item.getAttribute('data-find').toLowerCase()];
      })
    };
  });
  function applyFilter() {
    const words = filter.value.toLowerCase().split(/\s+/).filter(Boolean);
    for (const group of groups) {
      let shown = 0;
      for (const [item, text] of group.items) {
        const hit = words.every(function (word) { return text.includes(word); });
        item.hidden = !hit;
        if (hit) shown++;
      }
      if (group.shown) group.shown.textContent = words.length ? shown.toLocaleString('en') + ' of ' : '';
    }
  }
  filter.addEventListener('input', applyFilter);
  if (filter.value) applyFilter();

  const viewer = document.getElementById('viewer');
  if (!viewer) return;
  const image = viewer.querySelector('img');
  const caption = viewer.querySelector('.bar span');
  const original = viewer.querySelector('.bar a');
  let card = null;
  let zoom = 1;
  function setZoom(factor) {
    zoom = factor;
    image.style.width = image.naturalWidth ? image.naturalWidth * zoom + 'px' : '';
  }
  function open(next) {
    card = next;
    const link = card.querySelector('a');
    image.onload = function () { setZoom(zoom); };
    image.src = link.getAttribute('href');
    original.href = link.getAttribute('href');
    caption.textContent = Array.from(card.querySelectorAll('figcaption > *'), function (part) {
      return part.textContent;
    }).join(' · ');
    viewer.hidden = false;
  }
  function close() {
    viewer.hidden = true;
    image.removeAttribute('src');
    card = null;
  }
  function step(direction) {
    let next = card;
    do next = direction > 0 ? next.nextElementSibling : next.previousElementSibling;
    while (next && next.hidden);
    if (next) open(next);
  }
  document.querySelector('.grid').addEventListener('click', function (event) {
    const link = event.target.closest('.card a');
    if (!link || event.ctrlKey || event.metaKey || event.shiftKey || event.button !== 0) return;
    event.preventDefault();
    zoom = 1;
    open(link.closest('.card'));
  });
  viewer.addEventListener('click', function (event) {
    const zoomButton = event.target.closest('[data-zoom]');
    if (zoomButton) setZoom(Number(zoomButton.getAttribute('data-zoom')));
    else if (event.target.closest('[data-close]') || event.target.classList.contains('stage')) close();
  });
  document.addEventListener('keydown', function (event) {
    if (viewer.hidden) return;
    if (event.key === 'Escape') close();
    else if (event.key === 'ArrowRight') step(1);
    else if (event.key === 'ArrowLeft') step(-1);
  });
})();
)JS";

std::string counted(size_t count, const char* one, const char* many) {
    return thousands(count) + " " + (count == 1 ? one : many);
}

// m:ss.mmm
std::string play_time(uint64_t samples, int rate) {
    const uint64_t milliseconds = rate > 0 ? samples * 1000 / static_cast<uint64_t>(rate) : 0;
    char text[32];
    snprintf(text, sizeof text, "%llu:%02llu.%03llu", static_cast<unsigned long long>(milliseconds / 60000),
             static_cast<unsigned long long>(milliseconds / 1000 % 60),
             static_cast<unsigned long long>(milliseconds % 1000));
    return text;
}

std::string channel_text(int channels) {
    return channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + " channels";
}

void page_head(std::string& out, const std::string& title) {
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    out += html_escape(title);
    out += "</title>\n<style>";
    out += PAGE_STYLE;
    out += "</style>\n</head>\n<body>\n";
}

// A section's heading with the count of what the filter shows ("12 of ") before the total.
void section_head(std::string& out, const char* id, const char* heading, size_t total) {
    out += "<section id=\"";
    out += id;
    out += "\" data-group>\n<h2>";
    out += heading;
    out += " <span class=\"muted\">(<span class=\"shown\"></span>" + thousands(total) + ")</span></h2>\n";
}

void picture_card(std::string& out, const GalleryPicture& picture) {
    const int width = std::max(picture.width, 1);
    const int height = std::max(picture.height, 1);
    double scale = std::min(static_cast<double>(THUMB_WIDTH) / width, static_cast<double>(THUMB_HEIGHT) / height);
    if (scale >= 1)
        scale = std::min(std::floor(scale), static_cast<double>(THUMB_MAX_ENLARGEMENT));
    const long shown_width = std::max(1L, std::lround(width * scale));
    const long shown_height = std::max(1L, std::lround(height * scale));
    const std::string link = html_escape(url_path(picture.file));
    const std::string name = html_escape(picture.file);
    const std::string path = html_escape(picture.member_path);
    out += "<figure class=\"card\" data-find=\"" + name + " " + path + "\"><a class=\"thumb\" href=\"" + link +
           "\"><img src=\"" + link + "\" loading=\"lazy\" decoding=\"async\" alt=\"\" width=\"" +
           std::to_string(shown_width) + "\" height=\"" + std::to_string(shown_height) + "\"" +
           (scale > 1 ? " class=\"pixelated\"" : "") + "></a><figcaption><span class=\"name\">" + name +
           "</span><span class=\"path\">" + path + "</span><span class=\"facts\">" +
           std::to_string(picture.width) + " × " + std::to_string(picture.height) + " · " + html_escape(picture.kind) +
           "</span></figcaption></figure>\n";
}

void sound_row(std::string& out, const GallerySound& sound) {
    const std::string name = html_escape(sound.file);
    const std::string path = html_escape(sound.member_path);
    std::string facts = sound.rate <= 0 ? std::string("its WAV header cannot be read")
                                        : play_time(sound.frames, sound.rate) + " · " +
                                              thousands(static_cast<uint64_t>(sound.rate)) + " Hz · " +
                                              channel_text(sound.channels);
    if (sound.looped && sound.rate > 0)
        facts += " · loop " + play_time(sound.loop_start, sound.rate) + " – " +
                 play_time(sound.loop_end, sound.rate) + " (samples " + thousands(sound.loop_start) + " – " +
                 thousands(sound.loop_end) + ")";
    out += "<div class=\"sound\" data-find=\"" + name + " " + path + "\"><div><span class=\"name\">" + name +
           "</span><span class=\"path\">" + path + "</span><span class=\"facts\">" + facts +
           "</span></div><audio controls preload=\"none\" src=\"" + html_escape(url_path(sound.file)) +
           "\"></audio></div>\n";
}

void skip_item(std::string& out, const GallerySkip& skip) {
    out += "<li data-find=\"" + html_escape(skip.member_path) + "\"><span class=\"path\">" +
           html_escape(skip.member_path) + "</span>";
    if (skip.picture_number > 0)
        out += " picture " + std::to_string(skip.picture_number);
    out += ": <span class=\"reason\">" + html_escape(skip.reason) + "</span></li>\n";
}

}  // namespace

std::string gallery_picture_kind(int depth, int colours) {
    std::string kind = std::to_string(depth) + "-bit";
    // 16- and 24-bit pictures are opaque: blending leaves them as they are.
    if (depth == 16 || depth == 24)
        return kind;
    if (colours == COLOURS_BLENDED)
        kind += ", blended";
    else if (colours == COLOURS_ALPHA)
        kind += ", with alpha";
    return kind;
}

std::string gallery_page(const Gallery& gallery) {
    std::string out;
    out.reserve(4096 + 600 * (gallery.pictures.size() + gallery.sounds.size()));
    page_head(out, gallery.title);
    out += "<header><h1>" + html_escape(gallery.title) + "</h1><span class=\"counts\">" +
           counted(gallery.pictures.size(), "picture", "pictures") + " · " +
           counted(gallery.sounds.size(), "sound", "sounds") + " · " + thousands(gallery.skipped.size()) +
           " skipped</span><input id=\"filter\" type=\"search\" placeholder=\"Filter by name or disc path\" "
           "aria-label=\"Filter by name or disc path\"></header>\n<main>\n";
    if (!gallery.pictures.empty()) {
        section_head(out, "pictures", "Pictures", gallery.pictures.size());
        out += "<div class=\"grid\">\n";
        for (const GalleryPicture& picture : gallery.pictures)
            picture_card(out, picture);
        out += "</div>\n</section>\n";
    }
    if (!gallery.sounds.empty()) {
        section_head(out, "sounds", "Sounds", gallery.sounds.size());
        for (const GallerySound& sound : gallery.sounds)
            sound_row(out, sound);
        out += "</section>\n";
    }
    section_head(out, "skipped", "Skipped", gallery.skipped.size());
    if (gallery.skipped.empty())
        out += "<p class=\"muted\">Nothing was skipped: every member came out.</p>\n";
    out += "<ul class=\"skipped\">\n";
    for (const GallerySkip& skip : gallery.skipped)
        skip_item(out, skip);
    out += "</ul>\n</section>\n</main>\n";
    if (!gallery.pictures.empty())
        out += "<div id=\"viewer\" hidden><div class=\"bar\"><span></span><button data-zoom=\"1\">1×</button>"
               "<button data-zoom=\"2\">2×</button><button data-zoom=\"4\">4×</button><a>file</a>"
               "<button data-close>close</button></div><div class=\"stage\"><img alt=\"\"></div></div>\n";
    out += "<script>";
    out += PAGE_SCRIPT;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

std::string gallery_top_page(const std::string& title, const std::vector<GalleryLink>& images) {
    std::string out;
    page_head(out, title);
    out += "<header><h1>" + html_escape(title) + "</h1><span class=\"counts\">" +
           counted(images.size(), "disc image", "disc images") +
           "</span><input id=\"filter\" type=\"search\" placeholder=\"Filter by name\" "
           "aria-label=\"Filter by name\"></header>\n<main>\n";
    section_head(out, "images", "Disc images", images.size());
    out += "<ul class=\"images\">\n";
    for (const GalleryLink& image : images)
        out += "<li data-find=\"" + html_escape(image.title) + "\"><a href=\"" + html_escape(url_path(image.page)) +
               "\">" + html_escape(image.title) + "</a> <span class=\"muted\">" +
               counted(image.pictures, "picture", "pictures") + " · " + counted(image.sounds, "sound", "sounds") +
               " · " + thousands(image.skipped) + " skipped</span></li>\n";
    out += "</ul>\n</section>\n</main>\n<script>";
    out += PAGE_SCRIPT;
    out += "</script>\n</body>\n</html>\n";
    return out;
}
