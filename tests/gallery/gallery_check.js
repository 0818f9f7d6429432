// Run by browser_check.mjs in a gallery page once it has loaded: checks it as a browser shows it
// and returns each finding as a line ("ok ...", "FAIL ...", "figure ...").
// GALLERY_CHECK, set before it: { mode: "check" or "timing", filter: { word, narrower } (a word some
// items hold, words only one holds), odd: [{ name, path, find }] (cards of odd names) }.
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

  const loadAudio = function (audio) {
    return new Promise(function (resolve) {
      const probe = new Audio();
      probe.preload = 'metadata';
      probe.addEventListener('loadedmetadata', function () { resolve({ audio: audio, seconds: probe.duration }); });
      probe.addEventListener('error', function () { resolve({ audio: audio, seconds: NaN }); });
      probe.src = audio.src;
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
      say(sound.audio.getAttribute('preload') === 'none' && Math.abs(sound.seconds - said) < 0.01,
          'sound ' + sound.audio.getAttribute('src') + ' plays, ' + sound.seconds.toFixed(3) + ' s, the page says ' + said);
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
      say(visibleCards().length === 0 && counts.every(function (text) { return text === '0 of '; }),
          'nothing matches: none shown, the counts say "0 of"');
      filterBy('');
      say(visibleCards().length === all, 'an empty filter shows all ' + all + ' again');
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
      // Its picture opens at full size in the viewer, captioned with the same text.
      card.querySelector('a').click();
      const viewer = document.getElementById('viewer');
      const large = viewer.querySelector('img');
      await new Promise(function (resolve) {
        if (large.complete && large.naturalWidth > 0) resolve(); else large.onload = large.onerror = resolve;
      });
      say(!viewer.hidden && large.naturalWidth === img.naturalWidth && large.width === large.naturalWidth &&
          viewer.textContent.includes(odd.name) && getComputedStyle(large).backgroundImage.includes('conic-gradient'),
          'a click opens it at full size on a checkerboard, ' + large.width + ' × ' + large.height);
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
      say(viewer.hidden, 'Escape closes the viewer');
    }
    say(document.scripts.length === 1, 'only the page\'s own script is in it: ' + document.scripts.length);
  }
  return lines.join('\n');
})()
