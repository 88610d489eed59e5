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
  const CELL = 7;
  const SIDE = 16 * CELL + 1;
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
  const PAGE_MARKS = marksFor(SIDE);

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
  const image = new ImageData(SIDE, SIDE);
  const pixels = new Uint32Array(image.data.buffer);
  const paintPage = (p) => {
    pixels.fill(LINE);
    const base = baseOf(p);
    for (let cell = 0; cell < 256; cell++) paintTile(pixels, SIDE, PAGE_MARKS, cellOrigin(cell), base + cell);
    contextOf(p).putImageData(image, 0, 0);
  };
  // One cell painted on its own, where a few of a page's cells change.
  const cellImage = new ImageData(6, 6);
  const cellPixels = new Uint32Array(cellImage.data.buffer);
  const CELL_MARKS = marksFor(6);
  const paintCells = (p, tiles) => {
    if (tiles.length > 16) {
      paintPage(p);
      return;
    }
    for (const t of tiles) {
      paintTile(cellPixels, 6, CELL_MARKS, 0, t);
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
      `height="${SIDE}" tabindex="-1" aria-label="Page ${hex(page)}" aria-describedby="details"></canvas></div></div>`;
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
    cursor.style.left = `${(cell % 16) * CELL * 3 + 3}px`;
    cursor.style.top = `${Math.floor(cell / 16) * CELL * 3 + 3}px`;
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
  const lazy = count > 65536;
  let shells = "";
  for (let p = 0; p < pageCount; p++) shells += `<section class="page" data-p="${p}">${lazy ? "" : pageHtml(p)}</section>`;
  pagesBox.innerHTML = shells;
  sections.push(...pagesBox.children);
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
  if (lazy) {
    const pageObserver = nearView(null, (section) => drawPage(Number(section.dataset.p)));
    for (const section of sections) pageObserver.observe(section);
  } else {
    drawn.fill(1);
    for (let p = 0; p < pageCount; p++) paintPage(p);
  }
  if (pageCount > 0) placeCursor().tabIndex = 0;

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
  root.dataset.state = "drawn";
})();
