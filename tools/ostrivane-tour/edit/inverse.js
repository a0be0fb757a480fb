// The edits that undo a PATCH's edits, worked out from the description they are applied to, so
// that undo is one more PATCH and the file on disk changes back. A value, a link, a name or a
// room's place comes back as it was; a removed point or room comes back at the end of its list
// (the edits have no way to put it back in the middle) and is moved there where rooms can be.

function pointBack(room, r, point, p, links) {
  const edits = [{ op: "add-point", room: r, photo: point.photo, at: point.at, ...(point.id ? { id: point.id } : {}) }];
  const last = room.points.length - 1;  // where it comes back, once removed
  if (point.headingGiven) edits.push({ op: "heading", room: r, point: last, heading: point.heading });
  if (point.horizon !== 0.5) edits.push({ op: "horizon", room: r, point: last, horizon: point.horizon });
  if (point.turnGiven) edits.push({ op: "turn", room: r, point: last, turn: point.turn });
  for (const [a, b] of links) {
    const other = a === p ? b : b === p ? a : -1;
    if (other < 0 || other === p) continue;
    edits.push({ op: "link", room: r, a: other > p ? other - 1 : other, b: last });
  }
  return edits;
}

function roomBack(d, r) {
  const room = d.rooms[r];
  const at = d.rooms.length - 1;  // where it comes back, once removed
  const edits = [{ op: "add-room", name: room.name }];
  room.points.forEach((point) => {
    edits.push({ op: "add-point", room: at, photo: point.photo, at: point.at, ...(point.id ? { id: point.id } : {}) });
  });
  room.points.forEach((point, p) => {
    if (point.headingGiven) edits.push({ op: "heading", room: at, point: p, heading: point.heading });
    if (point.horizon !== 0.5) edits.push({ op: "horizon", room: at, point: p, horizon: point.horizon });
    if (point.turnGiven) edits.push({ op: "turn", room: at, point: p, turn: point.turn });
  });
  for (const [a, b] of room.links) edits.push({ op: "link", room: at, a, b });
  if (room.northGiven && (!d.northGiven || d.north !== room.north))
    edits.push({ op: "north", room: at, north: room.north });
  if (at !== r) edits.push({ op: "move-room", room: at, to: r });
  return edits;
}

// One edit's inverse against d, the description before it; null when it cannot be told.
function inverseOne(e, d) {
  const room = d.rooms[e.room];
  const point = room && room.points[e.point];
  switch (e.op) {
    case "move": return [{ ...e, at: point.at }];
    case "heading": case "horizon": case "turn": return [{ ...e, [e.op]: point[e.op] }];
    case "north": return [{ ...e, north: e.room === undefined ? d.north : room.north }];
    case "title": case "subtitle": return [{ ...e, [e.op]: d[e.op] }];
    case "link": return [{ ...e, op: "unlink" }];
    case "unlink": return [{ ...e, op: "link" }];
    case "rename-room": return [{ ...e, name: room.name }];
    case "move-room": return [{ op: "move-room", room: e.to, to: e.room }];
    case "add-point": return [{ op: "remove-point", room: e.room, point: room.points.length }];
    case "remove-point": return pointBack(room, e.room, point, e.point, room.links);
    case "add-room": return [{ op: "remove-room", room: d.rooms.length }];
    case "remove-room": return roomBack(d, e.room);
    default: return null;
  }
}

// The inverse of a PATCH's edits against d. A batch that adds a point or a room is undone by
// removing it; any other batch by each edit's inverse, last first.
export function inverseOf(edits, d) {
  if (!d || !edits.length) return [];
  const first = edits[0];
  const last = edits[edits.length - 1];
  if (first.op === "add-room" && last.op === "move-room" && last.room === d.rooms.length)
    return [{ op: "remove-room", room: last.to }];
  if (first.op === "add-room" || first.op === "add-point") return inverseOne(first, d);
  const out = [];
  for (let i = edits.length - 1; i >= 0; --i) out.push(...(inverseOne(edits[i], d) || []));
  return out;
}
