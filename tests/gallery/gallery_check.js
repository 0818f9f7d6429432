// Run by browser_check.mjs in a gallery page once it has loaded: checks it as a browser shows it
// and returns each finding as a line ("ok ...", "FAIL ...", "figure ...").
// GALLERY_CHECK, set before it: { mode: "check" or "timing", filter: { word, narrower } (a word some
// items hold, words only one holds), kinds: [words] ("8-bit", "sound", "skipped"), odd: [{ name, path,
// find }] (cards of odd names), pixel: { path, least } (a tiny picture's card, its thumbnail's least
// width), width: the screen's width when it is a phone's, variants: { path, size: [w, h], tables, levels:
// [[w, h], ...] } (a card of several colour tables and levels) }.
(async function () {
  'use strict';
  const settings = window.GALLERY_CHECK;
  const lines = [];
  const say = function (ok, text) { lines.push((ok ? 'ok ' : 'FAIL ') + text); };
  const thumbnails = Array.from(document.querySelectorAll('.card img'));

  const loadImage = function (img) {
    return new Promise(function (resolve) {
      const done = function () { resolve(img.naturalWidth > 0 ? null : img.getAttribute('src')); };
      if (img.complete && img.getAttribute('src')) return done();
      img.addEventListener('load', done, { once: true });
      img.addEventListener('error', done, { once: true });
      img.loading = 'eager';
    });
  };

  if (settings.mode === 'timing') {
    // Opened: the load event; shown: the thumbnails of the first screen loaded as well. A lazy page
    // has loaded only those and the ones near them.
    const navigation = performance.getEntriesByType('navigation')[0];
    // Cards lie in page order: the first screen ends at the first card below it. (Asking every card
    // for its place would lay out each one the page leaves unrendered until it is scrolled to.)
    const firstScreen = [];
    for (const img of thumbnails) {
      if (img.getBoundingClientRect().top >= innerHeight) break;
      firstScreen.push(img);
    }
    await Promise.all(firstScreen.map(function (img) {
      return new Promise(function (resolve) {
        if (img.complete) resolve(); else img.addEventListener('load', resolve, { once: true });
      });
    }));
    const shown = performance.now();
    const loaded = thumbnails.filter(function (img) { return img.complete && img.naturalWidth > 0; }).length;
    lines.push('figure ' + thumbnails.length + ' pictures: opened in ' + navigation.loadEventStart.toFixed(0) +
               ' ms (HTML read ' + navigation.domContentLoadedEventEnd.toFixed(0) + ' ms), first screen of ' +
               firstScreen.length + ' thumbnails shown at ' + shown.toFixed(0) + ' ms, ' + loaded + ' loaded');
    say(firstScreen.length > 0 && loaded < thumbnails.length / 4,
        'thumbnails load lazily: ' + loaded + ' of ' + thumbnails.length + ' loaded once the first screen shows');
    return lines.join('\n');
  }

  // The player's own length, as it shows it before it is played (NaN when it has none in 10 s).
  const loadAudio = function (audio) {
    return new Promise(function (resolve) {
      const done = function () { resolve({ audio: audio, seconds: audio.readyState >= 1 ? audio.duration : NaN }); };
      if (audio.readyState >= 1) return done();
      audio.addEventListener('loadedmetadata', done, { once: true });
      audio.addEventListener('error', done, { once: true });
      setTimeout(done, 10000);
    });
  };
  const visibleCards = function () {
    return Array.from(document.querySelectorAll('[data-find]')).filter(function (item) { return !item.hidden; });
  };
  const filterBy = function (text) {
    const filter = document.getElementById('filter');
    filter.value = text;
    filter.dispatchEvent(new Event('input'));
  };
  // A click on the card opens its picture in the viewer at fit: the largest whole factor at which it
  // fits the stage (the next does not); the zoom buttons then give 1× and 16×.
  const checkViewer = async function (card) {
    const viewer = document.getElementById('viewer');
    const large = viewer.querySelector('img');
    const shown = function () {
      return new Promise(function (resolve) {
        large.addEventListener('load', function () { setTimeout(resolve, 0); }, { once: true });
        large.addEventListener('error', resolve, { once: true });
      });
    };
    const loaded = shown();
    card.querySelector('a').click();
    await loaded;
    const stage = viewer.querySelector('.stage');
    const style = getComputedStyle(stage);
    const roomWidth = stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const roomHeight = stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    const factor = large.width / large.naturalWidth;
    const fits = function (k) { return k * large.naturalWidth <= roomWidth && k * large.naturalHeight <= roomHeight; };
    say(!viewer.hidden && large.naturalWidth > 0 && Number.isInteger(factor) && factor >= 1 && fits(factor) &&
        !fits(factor + 1) && large.height === factor * large.naturalHeight &&
        viewer.textContent.includes(card.querySelector('.name').textContent) &&
        getComputedStyle(large).imageRendering === 'pixelated' &&
        getComputedStyle(large).backgroundImage.includes('conic-gradient'),
        'a click opens ' + card.querySelector('.name').textContent + ' at fit, ' + factor + '× in ' + roomWidth + ' × ' +
        roomHeight + ', sharp, on a checkerboard');
    for (const zoom of [1, 16]) {
      viewer.querySelector('[data-zoom="' + zoom + '"]').click();
      say(large.width === zoom * large.naturalWidth && large.height === zoom * large.naturalHeight,
          'the ' + zoom + '× button shows it ' + large.width + ' × ' + large.height);
    }
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    say(viewer.hidden, 'Escape closes the viewer');
  };

  // A card of several colour tables and levels: its swatches show each table on the card, the viewer
  // opens it in the table shown and steps through every table and level (arrow keys and buttons).
  const checkVariants = async function (wanted) {
    const card = Array.from(document.querySelectorAll('.card')).find(function (item) {
      return item.querySelector('.path').textContent === wanted.path;
    });
    say(Boolean(card), 'the card of ' + wanted.path + ' is there');
    if (!card) return;
    const viewer = document.getElementById('viewer');
    const large = viewer.querySelector('img');
    const swatches = Array.from(card.querySelectorAll('.tables button'));
    const levels = Array.from(card.querySelectorAll('.levels img'));
    await Promise.all(levels.map(loadImage));
    say(swatches.length === wanted.tables, 'it offers ' + swatches.length + ' colour tables as swatches');
    say(levels.length === wanted.levels.length && levels.every(function (img, i) {
      return img.naturalWidth === wanted.levels[i][0] && img.naturalHeight === wanted.levels[i][1];
    }), 'its levels stand beside it: ' + levels.map(function (img) { return img.naturalWidth + ' × ' + img.naturalHeight; }).join(', '));
    const thumb = card.querySelector('.thumb img');
    const shown = function (text) {
      return new Promise(function (resolve) {
        large.addEventListener('load', function () { setTimeout(resolve, 0); }, { once: true });
        large.addEventListener('error', function () { say(false, text + ': the picture does not load'); resolve(); },
          { once: true });
      });
    };
    const pressed = function () {
      const button = viewer.querySelector('.steps [aria-pressed="true"]');
      return button ? button.textContent : '';
    };
    const key = async function (name, text) {
      const loaded = shown(text);
      document.dispatchEvent(new KeyboardEvent('keydown', { key: name }));
      await loaded;
    };
    swatches[2].click();
    await loadImage(thumb);
    const third = swatches[2].getAttribute('data-file');
    say(thumb.getAttribute('src') === third && card.querySelector('.name').textContent.includes('.PAL2.') &&
        swatches[2].getAttribute('aria-pressed') === 'true' && swatches[0].getAttribute('aria-pressed') === 'false',
        'the third swatch shows ' + card.querySelector('.name').textContent + ' on the card');
    let loaded = shown('the card');
    card.querySelector('.thumb').click();
    await loaded;
    const steps = viewer.querySelectorAll('.steps button').length;
    say(!viewer.hidden && large.getAttribute('src') === third && pressed() === 'table 2' &&
        steps === wanted.tables + wanted.levels.length && viewer.textContent.includes('.PAL2.'),
        'the viewer opens it in table 2 of ' + steps + ' steps, pressed: ' + pressed());
    const seen = [pressed() + ' ' + large.naturalWidth + ' × ' + large.naturalHeight];
    for (let i = 3; i < steps; i++) {
      await key('ArrowDown', 'step ' + i);
      seen.push(pressed() + ' ' + large.naturalWidth + ' × ' + large.naturalHeight);
    }
    const expected = [];
    for (let t = 2; t < wanted.tables; t++) expected.push('table ' + t + ' ' + wanted.size[0] + ' × ' + wanted.size[1]);
    wanted.levels.forEach(function (size, i) { expected.push('level ' + (i + 1) + ' ' + size[0] + ' × ' + size[1]); });
    say(seen.join(', ') === expected.join(', '), 'the down arrow steps through ' + seen.join(', '));
    await key('ArrowUp', 'back');
    say(pressed() === expected[expected.length - 2].replace(/ \d+ × \d+$/, ''), 'the up arrow steps back to ' + pressed());
    loaded = shown('table 0');
    viewer.querySelector('.steps [data-step="0"]').click();
    await loaded;
    say(large.getAttribute('src') === swatches[0].getAttribute('data-file') && pressed() === 'table 0' &&
        viewer.querySelector('.bar a').getAttribute('href') === large.getAttribute('src'),
        'the button of table 0 shows ' + large.getAttribute('src') + ', and the file link goes to it');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    loaded = shown('a level');
    card.querySelector('.levels a').click();
    await loaded;
    say(!viewer.hidden && pressed() === 'level 1' && large.naturalWidth === wanted.levels[0][0],
        'a click on a level opens it in the viewer: ' + pressed() + ', ' + large.naturalWidth + ' wide');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    say(viewer.hidden, 'Escape closes the viewer');
  };

  {
    const audios = document.querySelectorAll('audio');
    say(thumbnails.length + audios.length > 0, 'the page shows ' + thumbnails.length + ' pictures and ' +
        audios.length + ' sounds');
    const broken = (await Promise.all(thumbnails.map(loadImage))).filter(Boolean);
    if (thumbnails.length) say(broken.length === 0,
        'every thumbnail loads: ' + (thumbnails.length - broken.length) + ' of ' + thumbnails.length +
        (broken.length ? ' (not: ' + broken.slice(0, 5).join(', ') + ')' : ''));

    // Each sound plays from its file; its length as the browser reads it is the length the page says.
    const sounds = await Promise.all(Array.from(audios, loadAudio));
    for (const sound of sounds) {
      const facts = sound.audio.parentElement.querySelector('.facts').textContent;
      const [, minutes, seconds] = /^(\d+):(\d+\.\d+)/.exec(facts) || [];
      const said = Number(minutes) * 60 + Number(seconds);
      say(sound.audio.paused && Math.abs(sound.seconds - said) < 0.01,
          'sound ' + sound.audio.getAttribute('src') + ': its player shows ' + sound.seconds.toFixed(3) +
          ' s before it is played, the page says ' + said);
    }

    const all = visibleCards().length;
    const items = Array.from(document.querySelectorAll('[data-find]'));
    if (settings.filter) {
      const word = settings.filter.word;
      filterBy(word);
      const hits = visibleCards();
      const expected = items.filter(function (item) {
        return item.getAttribute('data-find').toLowerCase().includes(word.toLowerCase());
      });
      say(hits.length === expected.length && hits.length > 0 && hits.length < all,
          'the filter shows ' + hits.length + ' of ' + all + ' for "' + word + '"');
      filterBy(settings.filter.narrower);
      say(visibleCards().length === 1, 'words "' + settings.filter.narrower + '" narrow it to ' + visibleCards().length);
      filterBy('no such name');
      const counts = Array.from(document.querySelectorAll('.shown'), function (count) { return count.textContent; });
      const nothing = document.getElementById('nothing');
      say(visibleCards().length === 0 && counts.every(function (text) { return text === '0 of '; }) &&
          !nothing.hidden && nothing.textContent.includes('no such name'),
          'nothing matches: none shown, the counts say "0 of", the page says "' + nothing.textContent + '"');
      filterBy('');
      say(visibleCards().length === all && nothing.hidden, 'an empty filter shows all ' + all + ' again');
    }

    // A kind finds what its section or its facts say: "4-bit" the 4-bit pictures, not the 24-bit ones.
    for (const kind of settings.kinds || []) {
      const expected = items.filter(function (item) {
        if (kind === 'sound') return item.matches('.sound');
        if (kind === 'skipped') return item.closest('#skipped') !== null;
        const facts = item.querySelector('.facts');
        return item.matches('.card') && facts.textContent.includes(' · ' + kind);
      });
      filterBy(kind);
      const hits = visibleCards();
      say(hits.length > 0 && hits.length === expected.length && expected.every(function (item) { return !item.hidden; }),
          'the filter finds ' + hits.length + ' for "' + kind + '", the ' + expected.length + ' of that kind');
      filterBy('');
    }

    if (settings.pixel) {
      const card = items.find(function (item) {
        return item.querySelector('.path') && item.querySelector('.path').textContent === settings.pixel.path;
      });
      const img = card.querySelector('img');
      const factor = img.width / img.naturalWidth;
      const square = parseFloat(getComputedStyle(img).backgroundSize) / 2;
      say(img.width >= settings.pixel.least && Number.isInteger(factor) && img.height === factor * img.naturalHeight &&
          getComputedStyle(img).imageRendering === 'pixelated' && square < factor,
          'the ' + img.naturalWidth + ' × ' + img.naturalHeight + ' picture\'s thumbnail is ' + img.width + ' × ' +
          img.height + ' (' + factor + '×), sharp, its checkerboard\'s squares ' + square + ' px');
      await checkViewer(card);
    }

    // On a phone's screen no card, player or line is cut, and the page does not scroll sideways; a
    // skip line's reason begins on its path's line.
    if (settings.width) {
      const page = document.documentElement.clientWidth;
      const boxes = Array.from(document.querySelectorAll('.card, .sound, audio, .skipped li, header > *'));
      const cut = boxes.filter(function (box) {
        const rect = box.getBoundingClientRect();
        return rect.left < 0 || rect.right > page;
      });
      const named = cut.slice(0, 3).map(function (box) { return box.outerHTML.slice(0, 80); });
      say(page === settings.width && boxes.length > 0 && cut.length === 0 && document.documentElement.scrollWidth <= page,
          boxes.length + ' cards, players and lines within the page ' + page + ' px wide' +
          (cut.length ? ' (not: ' + named.join(', ') + ')' : ''));
      for (const line of document.querySelectorAll('.skipped li')) {
        const path = line.querySelector('.path').getClientRects();
        const reason = line.querySelector('.reason').getClientRects()[0];
        say(reason.top < path[path.length - 1].bottom, 'the skip line of ' + line.querySelector('.path').textContent +
            ' keeps its reason on the path\'s line');
      }
    }

    for (const odd of settings.odd || []) {
      const card = items.find(function (item) {
        return item.querySelector('.path') && item.querySelector('.path').textContent === odd.path;
      });
      say(Boolean(card), 'the member ' + odd.path + ' is listed as text');
      if (!card) continue;
      say(card.querySelector('.name').textContent === odd.name, 'its file name shows as text: ' + odd.name);
      say(card.querySelectorAll('i, b, script').length === 0, 'no element made from its name');
      const img = card.querySelector('img');
      say(img.naturalWidth > 0, 'its thumbnail loads through a percent-encoded link: ' + img.getAttribute('src'));
      filterBy(odd.find);
      say(visibleCards().length === 1 && !card.hidden, 'the filter finds it by "' + odd.find + '"');
      filterBy('');
      await checkViewer(card);
    }
    if (settings.variants) await checkVariants(settings.variants);
    // A page with colour tables or levels to show has a second script of its own for them.
    const own = document.querySelector('[data-variant]') ? 2 : 1;
    say(document.scripts.length === own, 'only the page\'s own scripts are in it: ' + document.scripts.length);
  }
  return lines.join('\n');
})()
