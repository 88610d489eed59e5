"use strict";
(() => {
  const root = document.documentElement;
  const first = Number(document.body.dataset.@FIRST_TILE_KEY@);
  const count = Number(document.body.dataset.@TILE_COUNT_KEY@);
  const data = document.getElementById("@TILES_ID@");
  const pagesBox = document.getElementById("@PAGES_ID@");
  const groupsBox = document.getElementById("@GROUPS_ID@");
  const groupList = document.getElementById("@GROUP_LIST_ID@");
  const details = document.getElementById("@DETAILS_ID@");
  const hex = (n) => n.toString(16).toUpperCase();
  const numberOf = (t) => hex(first + t);

  // Each tile's head, from the distances back to it; -1 for a tile that no
  // other tile equals.
  const digit = new Int8Array(128).fill(-1);
  for (let i = 0; i < 32; i++) {
    digit[data.dataset.@LAST_DIGITS_KEY@.charCodeAt(i)] = i;
    digit[data.dataset.@MORE_DIGITS_KEY@.charCodeAt(i)] = 32 + i;
  }
  const head = new Int32Array(count).fill(-1);
  const text = data.textContent;
  let tile = 0;
  let distance = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    const d = c < 128 ? digit[c] : -1;
    if (d < 0) continue;
    if (d >= 32) {
      distance = distance * 32 + d - 32;
      continue;
    }
    distance = distance * 32 + d;
    if (tile >= count || distance > tile) {
      tile = -1;
      break;
    }
    if (distance > 0) {
      head[tile] = tile - distance;
      head[tile - distance] = tile - distance;
    }
    tile++;
    distance = 0;
  }
  if (tile !== count) {
    details.textContent = "This page map is damaged: its tiles cannot be read.";
    return;
  }

  // The groups in the order of their heads, each head then its duplicates.
  const groupOf = new Int32Array(count).fill(-1);
  const heads = [];
  for (let t = 0; t < count; t++) {
    if (head[t] === t) {
      groupOf[t] = heads.length;
      heads.push(t);
    }
  }
  const groupStart = new Int32Array(heads.length + 1);
  for (let t = 0; t < count; t++) {
    if (head[t] >= 0) groupStart[groupOf[head[t]] + 1]++;
  }
  for (let g = 0; g < heads.length; g++) groupStart[g + 1] += groupStart[g];
  const members = new Int32Array(groupStart[heads.length]);
  const filled = groupStart.slice(0, heads.length);
  for (let t = 0; t < count; t++) {
    if (head[t] >= 0) {
      const g = groupOf[head[t]];
      groupOf[t] = g;
      members[filled[g]++] = t;
    }
  }
  const membersOf = (g) => members.subarray(groupStart[g], groupStart[g + 1]);

  // Each page is a canvas of 7 x 7 pixels a cell, shown 3 times as large:
  // a line of the grid, then 6 x 6 of the tile's colour, in which a head
  // carries a ring and a duplicate a cross, both black, and a tile of the
  // chosen group a black frame along the cell's edge.
//@PLAIN{
  const CELL = 7;
  const SIDE = 16 * CELL + 1;
//@}
//@PICTURES{
  // With pictures, a cell is 19 x 19 pixels instead, shown twice as large:
  // a line of the grid, then a frame of 1 pixel around the tile's picture
  // of 16 x 16 (setGeometry, below).
  let CELL = 7;
  let SIDE = 16 * CELL + 1;
  let SCALE = 3;
//@}
  const rgba = (r, g, b) => (255 << 24 | b << 16 | g << 8 | r) >>> 0;
  const LINE = rgba(200, 200, 200);
  const PLAIN = rgba(255, 255, 255);
  const ABSENT = rgba(236, 236, 236);
  const INK = rgba(0, 0, 0);
  const RING = [[2, 1], [3, 1], [1, 2], [4, 2], [1, 3], [4, 3], [2, 4], [3, 4]];
  const CROSS = [[1, 1], [4, 1], [2, 2], [3, 2], [2, 3], [3, 3], [1, 4], [4, 4]];
  // Each group's colour, made when it is first needed: hues a golden angle
  // apart, lightness alternating, so that the groups next to each other
  // differ most.
  const colours = new Uint32Array(heads.length);
  const colourOf = (g) => {
    if (colours[g] === 0) {
      const h = (g * 137.508) % 360 / 60;
      const l = g % 2 ? 0.8 : 0.66;
      const chroma = (1 - Math.abs(2 * l - 1)) * 0.85;
      const x = chroma * (1 - Math.abs(h % 2 - 1));
      const [r, gr, b] = h < 1 ? [chroma, x, 0] : h < 2 ? [x, chroma, 0] : h < 3 ? [0, chroma, x]
        : h < 4 ? [0, x, chroma] : h < 5 ? [x, 0, chroma] : [chroma, 0, x];
      const m = l - chroma / 2;
      colours[g] = rgba(Math.round((r + m) * 255), Math.round((gr + m) * 255), Math.round((b + m) * 255));
    }
    return colours[g];
  };

  // Where a ring's and a cross's pixels are from a cell's first pixel, in
  // rows `stride` pixels long.
  const marksFor = (stride) => {
    const at = (pairs) => Int32Array.from(pairs, ([x, y]) => y * stride + x);
    return { head: at(RING), duplicate: at(CROSS) };
  };
//@PLAIN{
  const PAGE_MARKS = marksFor(SIDE);
//@}
//@PICTURES{
  let PAGE_MARKS = marksFor(SIDE);
//@}

  // Paints one cell whose interior starts at `origin` in `pixels`, rows
  // `stride` pixels long, with `marks` (from marksFor) for that stride.
  const paint = (pixels, stride, marks, origin, fill, mark, framed) => {
    for (let y = 0; y < 6; y++) pixels.fill(fill, origin + y * stride, origin + y * stride + 6);
    if (mark === "absent") {
      for (let i = 0; i < 6; i++) pixels[origin + i * stride + 5 - i] = LINE;
    } else if (mark) {
      const at = marks[mark];
      for (let i = 0; i < at.length; i++) pixels[origin + at[i]] = INK;
    }
    if (framed) {
      for (let i = 0; i < 6; i++) {
        pixels[origin + i] = pixels[origin + 5 * stride + i] = INK;
        pixels[origin + i * stride] = pixels[origin + i * stride + 5] = INK;
      }
    }
  };

  let chosen = -1;  // the highlighted group
  // Paints tile t's cell (outside the file when t is not a tile).
  const paintTile = (pixels, stride, marks, origin, t) => {
//@PICTURES{
    if (showPictures) {
      paintPictureCell(pixels, stride, origin, t);
      return;
    }
//@}
    if (t < 0 || t >= count) {
      paint(pixels, stride, marks, origin, ABSENT, "absent", false);
      return;
    }
    const g = groupOf[t];
    if (g < 0) {
      paint(pixels, stride, marks, origin, PLAIN, "", false);
    } else {
      paint(pixels, stride, marks, origin, colourOf(g), head[t] === t ? "head" : "duplicate", g === chosen);
    }
  };

//@PICTURES{
  // The tiles as the game draws them, from the #@PICTURES_ID@ element: the
  // colours of palette rows 0-7, the video memory of 8 x 8 tiles 0x000-0x3FF
  // and the four words of every tile that duplicates no earlier one, all in
  // base 85 (5 digits for every 4 bytes, the most significant first). Read
  // into each 8 x 8 tile's 64 pixel values, the 128 colours, and each tile's
  // words (a duplicate's are its head's). Null without the element, and
  // when it cannot be read.
  const picturesData = document.getElementById("@PICTURES_ID@");
  const pictureSwitch = document.getElementById("@SWITCH_ID@");
  const readPictures = () => {
    const digits = picturesData.dataset.@DIGITS_KEY@;
    const value = new Int8Array(128).fill(-1);
    for (let i = 0; i < digits.length; i++) value[digits.charCodeAt(i)] = i;
    let distinct = 0;  // tiles that duplicate no earlier one, each with its words
    for (let t = 0; t < count; t++) if (head[t] < 0 || head[t] === t) distinct++;
    const COLOURS = 256;
    const VIDEO = 1024 * 32;
    const bytes = new Uint8Array(COLOURS + VIDEO + 8 * distinct);
    const text = picturesData.textContent;
    if (text.length !== bytes.length / 4 * 5) return null;
    for (let i = 0, o = 0; o < bytes.length; o += 4) {
      let v = 0;
      for (let k = 0; k < 5; k++) {
        const c = text.charCodeAt(i++);
        const d = c < 128 ? value[c] : -1;
        if (d < 0) return null;
        v = v * 85 + d;
      }
      if (v > 0xFFFFFFFF) return null;
      bytes[o] = v >>> 24;
      bytes[o + 1] = v >>> 16 & 255;
      bytes[o + 2] = v >>> 8 & 255;
      bytes[o + 3] = v & 255;
    }
    const widen = (c) => c << 3 | c >> 2;
    const colours = new Uint32Array(128);
    for (let c = 0; c < 128; c++) {
      const bgr = bytes[2 * c] | bytes[2 * c + 1] << 8;
      colours[c] = rgba(widen(bgr & 31), widen(bgr >> 5 & 31), widen(bgr >> 10 & 31));
    }
    // 4 bits a pixel in bit planes: row y's planes 0 and 1 in bytes 2y and
    // 2y + 1, planes 2 and 3 sixteen bytes on; bit 7 is the leftmost pixel.
    const values = new Uint8Array(1024 * 64);
    for (let tile = 0; tile < 1024; tile++) {
      for (let y = 0; y < 8; y++) {
        const at = COLOURS + tile * 32 + 2 * y;
        const planes = [bytes[at], bytes[at + 1], bytes[at + 16], bytes[at + 17]];
        for (let x = 0; x < 8; x++) {
          let p = 0;
          for (let plane = 0; plane < 4; plane++) p |= (planes[plane] >> (7 - x) & 1) << plane;
          values[tile * 64 + y * 8 + x] = p;
        }
      }
    }
    const words = new Uint16Array(4 * distinct);
    for (let i = 0; i < words.length; i++) {
      const at = COLOURS + VIDEO + 2 * i;
      words[i] = bytes[at] | bytes[at + 1] << 8;
    }
    const wordsAt = new Int32Array(count);
    for (let t = 0, next = 0; t < count; t++) {
      wordsAt[t] = head[t] < 0 || head[t] === t ? 4 * next++ : wordsAt[head[t]];
    }
    // What a transparent pixel shows: the backdrop colour given, or a
    // checkerboard of 4 x 4 squares from the tile's top left.
    const given = picturesData.dataset.@BACKDROP_KEY@;
    if (given !== undefined && !/^[0-9A-F]{6}$/i.test(given)) return null;
    const backdrop = new Uint32Array(256);
    for (let i = 0; i < 256; i++) {
      const square = ((i & 15) >> 2 ^ i >> 6) & 1;
      backdrop[i] = given !== undefined ? rgba(...[0, 2, 4].map((k) => parseInt(given.slice(k, k + 2), 16)))
        : square ? rgba(0xF0, 0xF0, 0xF0) : rgba(0xD8, 0xD8, 0xD8);
    }
    return { colours, values, words, wordsAt, backdrop };
  };
  const pictures = picturesData ? readPictures() : null;
  if (picturesData && !pictures) details.textContent = "This page map is damaged: its pictures cannot be read.";
  let showPictures = pictures !== null && pictureSwitch.checked;

  // Paints tile t's picture, 16 x 16, from `origin` in `pixels`, rows
  // `stride` pixels long: its four 8 x 8 tiles, top left, bottom left, top
  // right, bottom right, each word YXPCCCTT TTTTTTTT naming the 8 x 8 tile
  // T, its palette row CCC and its flips X and Y.
  const paintPicture = (pixels, stride, origin, t) => {
    const { colours, values, words, backdrop } = pictures;
    for (let q = 0; q < 4; q++) {
      const word = words[pictures.wordsAt[t] + q];
      const left = q & 2 ? 8 : 0;
      const top = q & 1 ? 8 : 0;
      const tile = (word & 0x3FF) * 64;
      const row = (word >> 10 & 7) * 16;
      const flipX = word & 0x4000 ? 7 : 0;
      const flipY = word & 0x8000 ? 7 : 0;
      for (let y = 0; y < 8; y++) {
        const line = origin + (top + y) * stride + left;
        const source = tile + (y ^ flipY) * 8;
        const behind = (top + y) * 16 + left;
        for (let x = 0; x < 8; x++) {
          const p = values[source + (x ^ flipX)];
          pixels[line + x] = p ? colours[row + p] : backdrop[behind + x];
        }
      }
    }
  };

  // The marks on a picture, in the 7 x 7 pixels at its top left: a ring for
  // a head, a cross for a duplicate, in ink outlined in white, so that they
  // show on any picture. Each as the [x, y] of its ink and of its outline.
  const pictureMark = (rows) => {
    const ink = new Set();
    rows.forEach((row, y) => [...row].forEach((c, x) => c === "#" && ink.add((y + 1) * 7 + x + 1)));
    const outline = new Set();
    for (const at of ink) {
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          const near = at + dy * 7 + dx;
          if (!ink.has(near)) outline.add(near);
        }
      }
    }
    const xy = (set) => [...set].map((at) => [at % 7, Math.floor(at / 7)]);
    return { ink: xy(ink), outline: xy(outline) };
  };
  const PICTURE_MARKS = {
    head: pictureMark([".###.", "#...#", "#...#", "#...#", ".###."]),
    duplicate: pictureMark(["#...#", ".#.#.", "..#..", ".#.#.", "#...#"]),
  };

  // Paints a cell of 18 x 18 from `origin`: a frame of 1 pixel in `frame`
  // (black and white by turns for the chosen group), around tile t's
  // picture with `mark` ("head", "duplicate" or none) on it.
  const CHOSEN_FRAME = -1;
  const paintFramed = (pixels, stride, origin, t, frame, mark) => {
    const edge = (x, y) => frame !== CHOSEN_FRAME ? frame : (x + y) & 1 ? PLAIN : INK;
    for (let i = 0; i < 18; i++) {
      pixels[origin + i] = edge(i, 0);
      pixels[origin + 17 * stride + i] = edge(i, 17);
      pixels[origin + i * stride] = edge(0, i);
      pixels[origin + i * stride + 17] = edge(17, i);
    }
    const picture = origin + stride + 1;
    paintPicture(pixels, stride, picture, t);
    if (mark) {
      for (const [x, y] of PICTURE_MARKS[mark].outline) pixels[picture + y * stride + x] = PLAIN;
      for (const [x, y] of PICTURE_MARKS[mark].ink) pixels[picture + y * stride + x] = INK;
    }
  };
  const paintAbsent = (pixels, stride, origin, side) => {
    for (let y = 0; y < side; y++) pixels.fill(ABSENT, origin + y * stride, origin + y * stride + side);
    for (let i = 0; i < side; i++) pixels[origin + i * stride + side - 1 - i] = LINE;
  };
  // Tile t's cell with pictures (outside the file when t is not a tile).
  const paintPictureCell = (pixels, stride, origin, t) => {
    if (t < 0 || t >= count) {
      paintAbsent(pixels, stride, origin, 18);
      return;
    }
    const g = groupOf[t];
    if (g < 0) {
      paintFramed(pixels, stride, origin, t, PLAIN, "");
    } else {
      paintFramed(pixels, stride, origin, t, g === chosen ? CHOSEN_FRAME : colourOf(g),
        head[t] === t ? "head" : "duplicate");
    }
  };

//@}
  // Pages of 0x100 tiles as the editor numbers them; the first and last
  // may hold fewer of the file's tiles.
  const firstPage = Math.floor(first / 256);
  const pageCount = count === 0 ? 0 : Math.floor((first + count - 1) / 256) - firstPage + 1;
  const baseOf = (p) => (firstPage + p) * 256 - first;  // the tile in the page's first cell
  const pageOf = (t) => Math.floor((first + t) / 256) - firstPage;
  const cellOrigin = (cell) => (Math.floor(cell / 16) * CELL + 1) * SIDE + (cell % 16) * CELL + 1;
  const drawn = new Uint8Array(pageCount);
  const contexts = [];
  const contextOf = (p) => {
    if (!contexts[p]) {
      contexts[p] = sections[p].querySelector("canvas").getContext("2d", { willReadFrequently: true });
    }
    return contexts[p];
  };
//@PLAIN{
  const image = new ImageData(SIDE, SIDE);
  const pixels = new Uint32Array(image.data.buffer);
//@}
//@PICTURES{
  let image = new ImageData(SIDE, SIDE);
  let pixels = new Uint32Array(image.data.buffer);
//@}
  const paintPage = (p) => {
    pixels.fill(LINE);
    const base = baseOf(p);
    for (let cell = 0; cell < 256; cell++) paintTile(pixels, SIDE, PAGE_MARKS, cellOrigin(cell), base + cell);
    contextOf(p).putImageData(image, 0, 0);
  };
  // One cell painted on its own, where a few of a page's cells change.
//@PLAIN{
  const cellImage = new ImageData(6, 6);
  const cellPixels = new Uint32Array(cellImage.data.buffer);
//@}
//@PICTURES{
  let cellImage = new ImageData(6, 6);
  let cellPixels = new Uint32Array(cellImage.data.buffer);
//@}
  const CELL_MARKS = marksFor(6);
  const paintCells = (p, tiles) => {
    if (tiles.length > 16) {
      paintPage(p);
      return;
    }
    for (const t of tiles) {
//@PLAIN{
      paintTile(cellPixels, 6, CELL_MARKS, 0, t);
//@}
//@PICTURES{
      paintTile(cellPixels, CELL - 1, CELL_MARKS, 0, t);
//@}
      const cell = first + t - (firstPage + p) * 256;
      contextOf(p).putImageData(cellImage, (cell % 16) * CELL + 1, Math.floor(cell / 16) * CELL + 1);
    }
  };

  const columnLabels = "0123456789ABCDEF";
  const rowLabels = columnLabels.split("").join("\n");
  const sections = [];
  // The page's heading, labels and canvas, to be painted.
  const pageHtml = (p) => {
    const page = firstPage + p;
    const base = baseOf(p);
    let inFile = 0;
    let duplicates = 0;
    for (let t = Math.max(0, base); t < Math.min(count, base + 256); t++) {
      inFile++;
      if (head[t] >= 0 && head[t] !== t) duplicates++;
    }
    return `<h2>Page ${hex(page)} <small>tiles ${hex(page * 256)}\u2013${hex(page * 256 + 255)}` +
      `</small></h2><p>${duplicates} of its ${inFile} tiles duplicate an earlier tile.</p>` +
      `<div class="grid"><div class="cols" aria-hidden="true">${columnLabels}</div>` +
      `<div class="rows" aria-hidden="true">${rowLabels}</div><div class="cells"><canvas width="${SIDE}" ` +
      `height="${SIDE}" tabindex="-1" aria-label="Page ${hex(page)}" aria-describedby="@DETAILS_ID@"></canvas></div></div>`;
  };
  const drawPage = (p) => {
    if (drawn[p]) return;
    drawn[p] = 1;
    sections[p].innerHTML = pageHtml(p);
    paintPage(p);
  };

  // The tile under the keyboard's cursor, whose page Tab reaches.
  let rover = 0;
  const cursor = document.createElement("div");
  cursor.id = "cursor";
  const placeCursor = () => {
    const p = pageOf(rover);
    drawPage(p);
    const canvas = contextOf(p).canvas;
    canvas.after(cursor);
    const cell = first + rover - (firstPage + p) * 256;
//@PLAIN{
    cursor.style.left = `${(cell % 16) * CELL * 3 + 3}px`;
    cursor.style.top = `${Math.floor(cell / 16) * CELL * 3 + 3}px`;
//@}
//@PICTURES{
    cursor.style.left = `${(cell % 16) * CELL * SCALE + SCALE}px`;
    cursor.style.top = `${Math.floor(cell / 16) * CELL * SCALE + SCALE}px`;
//@}
    return canvas;
  };

  const groupText = (g) => {
    const all = membersOf(g);
    let list = numberOf(all[1]);
    for (let i = 2; i < all.length; i++) list += ", " + numberOf(all[i]);
    return `group of ${all.length}: head ${numberOf(all[0])}, duplicates ${list}`;
  };
  const show = (t) => {
    details.textContent = head[t] < 0 ? `Tile ${numberOf(t)}: no other tile equals it.`
      : `Tile ${numberOf(t)} \u00b7 ${head[t] === t ? "heads its group" : "duplicates an earlier tile"} \u00b7 ` +
        groupText(groupOf[t]);
//@PICTURES{
    if (pictures) showPicture(t);
//@}
  };

  // Highlights every tile of group g (none for -1) on every page drawn, and
  // its row in the list; pages drawn later show it as they are drawn.
  const choose = (g) => {
    const changed = new Map();  // page: its tiles that change
    const add = (t) => {
      const p = pageOf(t);
      if (!drawn[p]) return;
      if (!changed.has(p)) changed.set(p, []);
      changed.get(p).push(t);
    };
    if (chosen >= 0) {
      membersOf(chosen).forEach(add);
      groupList.querySelector("li.chosen")?.classList.remove("chosen");
    }
    chosen = g;
    if (g >= 0) {
      membersOf(g).forEach(add);
      groupList.querySelector(`button[data-g="${g}"]`)?.parentNode.classList.add("chosen");
    }
    for (const [p, tiles] of changed) paintCells(p, tiles);
  };

  const moveTo = (t) => {
    const old = contextOf(pageOf(rover)).canvas;
    rover = t;
    const canvas = placeCursor();
    if (old !== canvas) {
      old.tabIndex = -1;
      canvas.tabIndex = 0;
    }
    if (document.activeElement !== canvas) canvas.focus();
    show(t);
  };

  // The list of groups, as in the report: each head, then its duplicates,
  // in parts drawn as they come near the list's view.
  const GROUPS_PER_PART = 200;
  const drawPart = (part) => {
    if (part.classList.contains("drawn")) return;
    part.classList.add("drawn");
    const start = Number(part.dataset.part) * GROUPS_PER_PART;
    let html = "";
    for (let g = start; g < Math.min(heads.length, start + GROUPS_PER_PART); g++) {
      const all = membersOf(g);
      let list = numberOf(all[1]);
      for (let i = 2; i < all.length; i++) list += ", " + numberOf(all[i]);
      html += `<li${g === chosen ? ' class="chosen"' : ""}><button type="button" data-g="${g}">` +
        `${numberOf(all[0])}</button><span>${list}</span></li>`;
    }
    part.firstChild.innerHTML = html;
  };
  let parts = "";
  for (let i = 0; i * GROUPS_PER_PART < heads.length; i++) parts += `<li data-part="${i}"><ol></ol></li>`;
  groupList.innerHTML = parts;

  // Every page at once for up to 0x10000 tiles; beyond, each page is drawn
  // as it comes near the view.
//@PLAIN{
  const lazy = count > 65536;
  let shells = "";
  for (let p = 0; p < pageCount; p++) shells += `<section class="page" data-p="${p}">${lazy ? "" : pageHtml(p)}</section>`;
  pagesBox.innerHTML = shells;
  sections.push(...pagesBox.children);
//@}
//@PICTURES{
  // With pictures, every page as it comes near the view, whatever the
  // tile count. The page is "drawn" once the pages in view are.
  let pageObserver = null;
  const layOutPages = () => {
    root.dataset.state = "drawing";
    pageObserver?.disconnect();
    const lazy = showPictures || count > 65536;
    let shells = "";
    for (let p = 0; p < pageCount; p++) shells += `<section class="page" data-p="${p}">${lazy ? "" : pageHtml(p)}</section>`;
    pagesBox.innerHTML = shells;
    sections.length = 0;
    sections.push(...pagesBox.children);
    contexts.length = 0;
    drawn.fill(lazy ? 0 : 1);
    if (lazy) {
      // The pages in view first; those only near it once these are shown.
      pageObserver = new IntersectionObserver((entries) => {
        const near = [];
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          pageObserver.unobserve(entry.target);
          const p = Number(entry.target.dataset.p);
          const box = entry.boundingClientRect;
          if (box.bottom > 0 && box.top < innerHeight && box.right > 0 && box.left < innerWidth) {
            drawPage(p);
          } else {
            near.push(p);
          }
        }
        root.dataset.state = "drawn";
        if (near.length > 0) setTimeout(() => near.forEach(drawPage));
      }, { rootMargin: "400px" });
      for (const section of sections) pageObserver.observe(section);
    } else {
      for (let p = 0; p < pageCount; p++) paintPage(p);
      root.dataset.state = "drawn";
    }
    if (pageCount > 0) placeCursor().tabIndex = 0;
  };
//@}
  const nearView = (box, draw) => new IntersectionObserver((entries, observer) => {
    for (const entry of entries) {
      if (entry.isIntersecting) {
        draw(entry.target);
        observer.unobserve(entry.target);
      }
    }
  }, { root: box, rootMargin: "400px" });
  const listObserver = nearView(groupsBox, drawPart);
  for (const part of groupList.children) listObserver.observe(part);
//@PLAIN{
  if (lazy) {
    const pageObserver = nearView(null, (section) => drawPage(Number(section.dataset.p)));
    for (const section of sections) pageObserver.observe(section);
  } else {
    drawn.fill(1);
    for (let p = 0; p < pageCount; p++) paintPage(p);
  }
  if (pageCount > 0) placeCursor().tabIndex = 0;
//@}
//@PICTURES{
//@}

  const tileAt = (event) => {
    const canvas = event.target;
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * SIDE / box.width / CELL);
    const y = Math.floor((event.clientY - box.top) * SIDE / box.height / CELL);
    const t = baseOf(Number(canvas.closest(".page").dataset.p)) + Math.min(15, y) * 16 + Math.min(15, x);
    return t >= 0 && t < count ? t : -1;
  };
  pagesBox.addEventListener("mousemove", (event) => {
    if (event.target.tagName !== "CANVAS") return;
    const t = tileAt(event);
    if (t >= 0) show(t);
  });
  pagesBox.addEventListener("click", (event) => {
    if (event.target.tagName !== "CANVAS") return;
    const t = tileAt(event);
    if (t < 0) return;
    moveTo(t);
    choose(groupOf[t]);
  });
  pagesBox.addEventListener("focusin", (event) => {
    if (event.target.tagName === "CANVAS") show(rover);
  });
  const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -16, ArrowDown: 16, PageUp: -256, PageDown: 256 };
  pagesBox.addEventListener("keydown", (event) => {
    if (event.target.tagName !== "CANVAS") return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      choose(groupOf[rover]);
    } else if (event.key in moves) {
      event.preventDefault();
      moveTo(Math.min(count - 1, Math.max(0, rover + moves[event.key])));
    } else if (event.key === "Home" || event.key === "End") {
      event.preventDefault();
      moveTo(event.key === "Home" ? 0 : count - 1);
    }
  });
  groupList.addEventListener("click", (event) => {
    const button = event.target.closest("button[data-g]");
    if (!button) return;
    const g = Number(button.dataset.g);
    choose(g);
    moveTo(heads[g]);
    sections[pageOf(heads[g])].scrollIntoView({ block: "center" });
  });

  // The legend's cells, drawn as the pages' are.
  const LEGEND_MARKS = marksFor(CELL + 1);
  for (const canvas of document.querySelectorAll(".@LEGEND_CLASS@ canvas")) {
    const cell = new ImageData(CELL + 1, CELL + 1);
    const legendPixels = new Uint32Array(cell.data.buffer);
    legendPixels.fill(LINE);
    const kind = canvas.dataset.@KIND_KEY@;
    const fill = kind === "@ABSENT_KIND@" ? ABSENT : kind === "@PLAIN_KIND@" ? PLAIN : rgba(120, 190, 235);
    const mark = { @PLAIN_KIND@: "", @HEAD_KIND@: "head", @DUPLICATE_KIND@: "duplicate", @CHOSEN_KIND@: "duplicate", @ABSENT_KIND@: "absent" }[kind];
    paint(legendPixels, CELL + 1, LEGEND_MARKS, CELL + 2, fill, mark, kind === "@CHOSEN_KIND@");
    canvas.getContext("2d").putImageData(cell, 0, 0);
  }
//@PLAIN{
  root.dataset.state = "drawn";
//@}
//@PICTURES{

  // With pictures, the legend's cells as on a picture: tiles of the file's
  // own, beside the cells drawn as squares; the style sheet shows one set.
  if (pictures) {
    let alone = 0;
    while (alone < count && groupOf[alone] >= 0) alone++;
    const sample = { @PLAIN_KIND@: alone < count ? alone : heads[0], @HEAD_KIND@: heads[0],
      @DUPLICATE_KIND@: membersOf(0)[1], @CHOSEN_KIND@: membersOf(0)[1] };
    for (const canvas of document.querySelectorAll(".@LEGEND_CLASS@ canvas")) {
      const kind = canvas.dataset.@KIND_KEY@;
      const cell = new ImageData(20, 20);
      const legendPixels = new Uint32Array(cell.data.buffer);
      legendPixels.fill(LINE);
      if (kind === "@ABSENT_KIND@") {
        paintAbsent(legendPixels, 20, 21, 18);
      } else {
        const frame = kind === "@PLAIN_KIND@" ? PLAIN : kind === "@CHOSEN_KIND@" ? CHOSEN_FRAME : rgba(120, 190, 235);
        const mark = kind === "@HEAD_KIND@" ? "head" : kind === "@PLAIN_KIND@" ? "" : "duplicate";
        paintFramed(legendPixels, 20, 21, sample[kind], frame, mark);
      }
      const onPicture = document.createElement("canvas");
      onPicture.className = "picture";
      onPicture.width = onPicture.height = 20;
      onPicture.getContext("2d").putImageData(cell, 0, 0);
      canvas.after(onPicture);
    }
  }

  // The picture in the details: tile t as drawn, without marks.
  const detailsImage = new ImageData(16, 16);
  const detailsCanvas = document.createElement("canvas");
  detailsCanvas.width = detailsCanvas.height = 16;
  const showPicture = (t) => {
    paintPicture(new Uint32Array(detailsImage.data.buffer), 16, 0, t);
    detailsCanvas.getContext("2d").putImageData(detailsImage, 0, 0);
    details.prepend(detailsCanvas);
  };

  // The sizes of the pages' pixels for pictures or squares.
  const setGeometry = () => {
    document.body.classList.toggle("pictures", showPictures);
    CELL = showPictures ? 19 : 7;
    SIDE = 16 * CELL + 1;
    SCALE = showPictures ? 2 : 3;
    PAGE_MARKS = marksFor(SIDE);
    image = new ImageData(SIDE, SIDE);
    pixels = new Uint32Array(image.data.buffer);
    cellImage = new ImageData(CELL - 1, CELL - 1);
    cellPixels = new Uint32Array(cellImage.data.buffer);
  };
  if (pictureSwitch) {
    pictureSwitch.disabled = pictures === null;
    pictureSwitch.addEventListener("change", () => {
      showPictures = pictures !== null && pictureSwitch.checked;
      setGeometry();
      layOutPages();
    });
  }
  // A page is printed as it is drawn: every page, then.
  window.addEventListener("beforeprint", () => {
    for (let p = 0; p < pageCount; p++) drawPage(p);
  });
  setGeometry();
  layOutPages();
//@}
})();
