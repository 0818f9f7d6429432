// The gallery pages' CSS and JavaScript: a layout from phone width up, pixel art shown sharp, the
// filter, the players and the viewer.
#include "gallery/page_assets.h"

// Keeps the stylesheet and the script as two raw string literals. The script runs once, in order:
// it collects the groups and their search texts, wires the filter, then the players, then the
// viewer, and leaves before the viewer part when the page has no such element. Filter and viewer
// meet in the hidden attribute: the filter sets it on items, and the viewer passes over hidden
// cards when it steps. The viewer keeps its state in two variables, the open card and the zoom,
// and hands the square size to the stylesheet through --cell.
const char* const GALLERY_STYLE = R"CSS(
:root { color-scheme: light dark; --line: #8884; --muted: #777; --accent: #3a6ee8; }
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.4 system-ui, sans-serif; }
header { position: sticky; top: 0; z-index: 1; display: flex; flex-wrap: wrap; gap: 8px 16px;
  align-items: center; padding: 10px 16px; background: Canvas; border-bottom: 1px solid var(--line); }
h1 { font-size: 18px; margin: 0; overflow-wrap: anywhere; }
h2 { font-size: 16px; margin: 20px 0 8px; }
#filter { flex: 1 1 240px; max-width: 420px; min-width: 0; padding: 6px 8px; font: inherit; }
.counts, .muted { color: var(--muted); }
main { padding: 0 16px 24px; }
[hidden] { display: none !important; }
.nothing { margin: 16px 0 0; font-weight: 600; overflow-wrap: anywhere; }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(176px, 1fr)); gap: 10px; }
.card { margin: 0; padding: 6px; border: 1px solid var(--line); border-radius: 6px; content-visibility: auto;
  contain-intrinsic-size: auto 200px; }
.thumb { display: flex; align-items: center; justify-content: center; height: 124px; background: #8881; }
/* The checkerboard lies behind the picture only. An enlarged picture's squares are half a shown pixel
   (--cell), so that no square can be taken for one of its pixels. */
.thumb img, #viewer img { background: repeating-conic-gradient(#c8c8c8 0% 25%, #f4f4f4 0% 50%) 0 0 /
  calc(2 * var(--cell, 8px)) calc(2 * var(--cell, 8px)); }
.thumb img.pixelated, #viewer img { image-rendering: pixelated; }
figcaption, .sound { overflow-wrap: anywhere; }
.name { display: block; font-weight: 600; }
.path, .facts { display: block; color: var(--muted); font-size: 12px; }
.sound { display: flex; flex-wrap: wrap; gap: 2px 16px; align-items: center; padding: 6px 0;
  border-bottom: 1px solid var(--line); }
.sound > div { flex: 1 1 200px; min-width: 0; }
.sound audio { flex: 2 1 260px; min-width: 0; max-width: 100%; }
.skipped li { margin: 2px 0; overflow-wrap: anywhere; }
.skipped .path { display: inline; color: inherit; font-size: inherit; }
.reason { color: #c33; }
#viewer { position: fixed; inset: 0; z-index: 2; display: flex; flex-direction: column; background: #000c; }
#viewer .bar { display: flex; flex-wrap: wrap; gap: 6px 8px; align-items: center; padding: 8px 12px; color: #fff;
  background: #000; }
#viewer .caption { flex: 1 1 240px; min-width: 0; overflow-wrap: anywhere; }
#viewer .factor { min-width: 3.5em; text-align: right; font-variant-numeric: tabular-nums; }
#viewer button, #viewer a { font: inherit; color: #fff; background: #333; border: 1px solid #666;
  border-radius: 4px; padding: 2px 8px; text-decoration: none; cursor: pointer; }
#viewer button[aria-pressed="true"] { background: var(--accent); border-color: var(--accent); }
#viewer .stage { flex: 1; overflow: auto; display: flex; padding: 8px; }
#viewer img { margin: auto; flex: none; }
.images { padding-left: 20px; }
)CSS";

// Each search text gets a leading space, so a depth at its very start is found too: "4-bit" is
// looked up as " 4-bit", which " 24-bit" does not contain. An item stays when every word matches;
// an empty filter has no words, so all items stay and the "of" counts are blanked. The filter is
// applied once at the start in case the browser has kept a typed value. For players, preload
// 'metadata' marks one that has been given its file; far from the screen, and only while paused,
// its address moves back to data-src, and load() makes the element drop the file.
const char* const GALLERY_SCRIPT = R"JS(
(function () {
  'use strict';
  const filter = document.getElementById('filter');
  const nothing = document.getElementById('nothing');
  const groups = Array.from(document.querySelectorAll('[data-group]'), function (group) {
    return {
      shown: group.querySelector('.shown'),
      items: Array.from(group.querySelectorAll('[data-find]'), function (item) {
        return [item, ' ' + item.getAttribute('data-find').toLowerCase()];
      })
    };
  });
  // A word matches where the text holds it; a depth ("4-bit") only from its start, so that "4-bit"
  // does not find the 24-bit pictures.
  function matches(text, word) {
    return text.includes(/^\d+-bit/.test(word) ? ' ' + word : word);
  }
  function applyFilter() {
    const words = filter.value.toLowerCase().split(/\s+/).filter(Boolean);
    let total = 0;
    for (const group of groups) {
      let shown = 0;
      for (const [item, text] of group.items) {
        const hit = words.every(function (word) { return matches(text, word); });
        item.hidden = !hit;
        if (hit) shown++;
      }
      total += shown;
      if (group.shown) group.shown.textContent = words.length ? shown.toLocaleString('en') + ' of ' : '';
    }
    nothing.hidden = words.length === 0 || total > 0;
    nothing.textContent = nothing.hidden ? '' : 'Nothing matches \u201c' + filter.value.trim() + '\u201d.';
  }
  filter.addEventListener('input', applyFilter);
  if (filter.value) applyFilter();

  // A player near the screen reads its sound's length, so that it shows before it is played; one far
  // from it lets its file go again, so that a page of thousands of sounds keeps only a few players open.
  const players = document.querySelectorAll('audio');
  if (players.length && 'IntersectionObserver' in window) {
    const near = new IntersectionObserver(function (entries) {
      for (const entry of entries) {
        const audio = entry.target;
        if (entry.isIntersecting) {
          if (!audio.hasAttribute('src')) audio.setAttribute('src', audio.getAttribute('data-src'));
          audio.preload = 'metadata';
        } else if (audio.preload === 'metadata' && audio.paused) {
          audio.setAttribute('data-src', audio.getAttribute('src'));
          audio.preload = 'none';
          audio.removeAttribute('src');
          audio.load();
        }
      }
    }, { rootMargin: '100% 0px' });
    players.forEach(function (audio) { near.observe(audio); });
  }

  const viewer = document.getElementById('viewer');
  if (!viewer) return;
  const image = viewer.querySelector('img');
  const stage = viewer.querySelector('.stage');
  const caption = viewer.querySelector('.caption');
  const factorText = viewer.querySelector('.factor');
  const original = viewer.querySelector('.bar a');
  const zoomButtons = viewer.querySelectorAll('[data-zoom]');
  let card = null;
  let zoom = 'fit';  // a whole factor, or 'fit'
  // Fit: the largest whole factor at which the picture fits the stage; a picture larger than the
  // stage is made smaller to fit it.
  function fitFactor() {
    const room = Math.min((stage.clientWidth - 16) / image.naturalWidth,
                          (stage.clientHeight - 16) / image.naturalHeight);
    return room >= 1 ? Math.floor(room) : room;
  }
  function show() {
    if (!image.naturalWidth) return;
    const factor = zoom === 'fit' ? fitFactor() : zoom;
    image.style.width = image.naturalWidth * factor + 'px';
    image.style.height = image.naturalHeight * factor + 'px';
    image.style.imageRendering = factor >= 1 ? 'pixelated' : 'auto';
    image.style.setProperty('--cell', (factor >= 2 ? Math.floor(factor / 2) : 8) + 'px');
    factorText.textContent = (factor >= 1 ? factor : factor.toFixed(2)) + '\u00d7';
    for (const button of zoomButtons)
      button.setAttribute('aria-pressed', String(button.getAttribute('data-zoom') === String(zoom)));
  }
  function open(next) {
    card = next;
    const link = card.querySelector('a');
    image.onload = show;
    image.src = link.getAttribute('href');
    original.href = link.getAttribute('href');
    caption.textContent = Array.from(card.querySelectorAll('figcaption > *'), function (part) {
      return part.textContent;
    }).join(' \u00b7 ');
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
    zoom = 'fit';
    open(link.closest('.card'));
  });
  viewer.addEventListener('click', function (event) {
    const zoomButton = event.target.closest('[data-zoom]');
    if (zoomButton) {
      const value = zoomButton.getAttribute('data-zoom');
      zoom = value === 'fit' ? value : Number(value);
      show();
    } else if (event.target.closest('[data-close]') || event.target === stage) {
      close();
    }
  });
  window.addEventListener('resize', function () { if (!viewer.hidden && zoom === 'fit') show(); });
  document.addEventListener('keydown', function (event) {
    if (viewer.hidden) return;
    if (event.key === 'Escape') close();
    else if (event.key === 'ArrowRight') step(1);
    else if (event.key === 'ArrowLeft') step(-1);
  });
})();
)JS";
