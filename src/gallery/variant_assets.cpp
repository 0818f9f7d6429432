// The CSS and JavaScript of a page whose pictures have further colour tables or mipmap levels. The
// script works beside the page's own: a swatch shows its table on the card (so the viewer opens the
// picture in it), and the viewer, whatever opened it, offers the steps of the picture it shows.
#include "gallery/page_assets.h"

// Adds colour tables and levels to the gallery without calling the page's own script: the two
// share only the document. A mutation observer on the viewer picture's src notices each change,
// whoever made it, looks up the card that owns the file and rebuilds the step buttons, caption and
// link. The buttons and keys in turn set only src and let the observer do the rest. This script
// must run after the page's own, since its level clicks rely on that script's grid listener having
// run first.
const char* const GALLERY_VARIANT_STYLE = R"CSS(
.tables, .levels { display: flex; flex-wrap: wrap; gap: 4px; margin-top: 4px; }
.tables button { padding: 1px; line-height: 0; border: 2px solid transparent; border-radius: 4px;
  background: #8881; cursor: pointer; }
.tables button[aria-pressed="true"] { border-color: var(--accent); }
.tables img { width: 28px; height: 28px; object-fit: contain; image-rendering: pixelated; }
.levels { align-items: flex-end; gap: 6px; }
.levels img { display: block; max-width: 100%; height: auto; image-rendering: pixelated;
  background: repeating-conic-gradient(#c8c8c8 0% 25%, #f4f4f4 0% 50%) 0 0 / 8px 8px; }
#viewer .steps { display: flex; flex-wrap: wrap; gap: 4px; }
)CSS";

// A picture with three tables and two further levels gives steps 0 to 4; with one table and two
// levels, level 0 is put in front and the steps are 0 to 2. A step outside the range is ignored,
// but its key press is still consumed so that the page does not scroll. The observer reports after
// the code that set src has finished, so its caption and link replace those written on opening. A
// swatch rewrites the card's link, name and facts, which are what the viewer reads when it opens
// the card. The file map is built once, so files added to the page later would get no steps.
const char* const GALLERY_VARIANT_SCRIPT = R"JS(
(function () {
  'use strict';
  const viewer = document.getElementById('viewer');
  const grid = document.querySelector('.grid');
  if (!viewer || !grid) return;
  const image = viewer.querySelector('img');
  const caption = viewer.querySelector('.caption');
  const original = viewer.querySelector('.bar a');
  const steps = document.createElement('span');
  steps.className = 'steps';
  steps.setAttribute('role', 'group');
  steps.setAttribute('aria-label', 'Colour tables and levels');
  steps.hidden = true;
  original.before(steps);

  // A card's pictures in order: each colour table (the first is the picture itself), then each
  // level after the first; a picture of one table begins with itself as level 0.
  function variantsOf(card) {
    const items = Array.from(card.querySelectorAll('[data-variant]'), function (item) {
      return { file: item.getAttribute('data-file') || item.getAttribute('href'), label: item.getAttribute('data-label'),
               name: item.getAttribute('data-name'), facts: item.getAttribute('data-facts') };
    });
    if (!card.querySelector('.tables')) {
      items.unshift({ file: card.querySelector('.thumb').getAttribute('href'), label: 'level 0',
                      name: card.querySelector('.name').textContent, facts: card.querySelector('.facts').textContent });
    }
    return items;
  }
  const cardOf = new Map();
  for (const card of grid.querySelectorAll('.card')) {
    if (card.querySelector('[data-variant]'))
      for (const item of variantsOf(card)) cardOf.set(item.file, card);
  }

  // What the viewer shows, when it is one of a card's pictures: the card, its pictures, which.
  let shown = null;
  new MutationObserver(function () {
    const file = image.getAttribute('src');
    const card = file ? cardOf.get(file) : undefined;
    steps.textContent = '';
    if (!card) {
      steps.hidden = true;
      shown = null;
      return;
    }
    const items = variantsOf(card);
    shown = { card: card, items: items, index: items.findIndex(function (item) { return item.file === file; }) };
    items.forEach(function (item, i) {
      const button = document.createElement('button');
      button.type = 'button';
      button.setAttribute('data-step', String(i));
      button.setAttribute('aria-pressed', String(i === shown.index));
      button.textContent = item.label;
      steps.append(button);
    });
    steps.hidden = false;
    const current = items[shown.index];
    caption.textContent = [current.name, card.querySelector('.path').textContent, current.facts].join(' \u00b7 ');
    original.href = file;
  }).observe(image, { attributes: true, attributeFilter: ['src'] });

  function go(index) {
    if (!shown || index < 0 || index >= shown.items.length) return;
    image.src = shown.items[index].file;
  }
  steps.addEventListener('click', function (event) {
    const button = event.target.closest('[data-step]');
    if (button) go(Number(button.getAttribute('data-step')));
  });
  document.addEventListener('keydown', function (event) {
    if (viewer.hidden || !shown) return;
    if (event.key === 'ArrowDown' || event.key === 'PageDown') go(shown.index + 1);
    else if (event.key === 'ArrowUp' || event.key === 'PageUp') go(shown.index - 1);
    else return;
    event.preventDefault();
  });

  grid.addEventListener('click', function (event) {
    // A swatch: the card shows the picture in that table, and opens in it.
    const swatch = event.target.closest('.tables button');
    if (swatch) {
      const card = swatch.closest('.card');
      const thumb = card.querySelector('.thumb');
      thumb.setAttribute('href', swatch.getAttribute('data-file'));
      thumb.querySelector('img').setAttribute('src', swatch.getAttribute('data-file'));
      card.querySelector('.name').textContent = swatch.getAttribute('data-name');
      card.querySelector('.facts').textContent = swatch.getAttribute('data-facts');
      for (const other of card.querySelectorAll('.tables button'))
        other.setAttribute('aria-pressed', String(other === swatch));
      return;
    }
    // A level: the page's script has opened its card in the viewer; it shows the level.
    const level = event.target.closest('.levels a');
    if (level && event.defaultPrevented && !viewer.hidden) image.src = level.getAttribute('href');
  });
})();
)JS";
