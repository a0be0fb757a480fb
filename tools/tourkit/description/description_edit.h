// Changes to a tour description written into its own text, so that everything the author
// wrote around them (comments, blank lines, key order, number forms, line ends) stays as it
// was: the description stays the one truth, whether edited by hand or on a plan.
#pragma once

#include <string>
#include <vector>

namespace tourkit {

// One change. Rooms and points are counted from 0 in the description's order (the menu's,
// for rooms). What each op reads besides op:
//   move                    room, point, x, y: the point's 'at'
//   heading, horizon, turn  room, point, value
//   north                   room, value; room -1 for the description's own, which every room
//                           that gives none takes
//   view                    room, text: "band" or "sphere"; room -1 for the description's
//                           own, which every room that gives none takes
//   floor-plan              room, x, y, value: the room's floor plan's top-left corner and
//                           width in plan units; photo, when given, its picture
//   title, subtitle         text
//   link, unlink            room, a, b: the link between points a and b; a new link names
//                           its points by id, each point without one given one from its
//                           photo's name
//   add-point               room, photo, x, y, id, value (its turn; 0 for none): the room's
//                           new last point. Where init left the photo's point as a comment,
//                           that block goes, and its id and turn are taken unless given; with
//                           no id still, the point gets one from the photo's name
//   remove-point            room, point: links to it go with it, and later points' numbers
//                           in links follow; a link by id stays unless it names the point
//   add-room                text (the name), and a first point when photo is given (photo,
//                           x, y, id): the new last room
//   remove-room             room
//   rename-room             room, text
//   move-room               room, to: the room takes number `to`, those between shift by one
//   restore                 offset, was, text: the bytes `was` at byte offset (or, where the
//                           text moved since, at the one place that holds them) put back as
//                           `text`; the undo of any other edit (undoOf), byte for byte
struct DescriptionEdit {
  std::string op;
  int room = -1, point = -1;
  double x = 0, y = 0;  // plan units
  double value = 0;     // degrees for heading, turn and north; 0 top to 1 bottom for horizon
  int a = -1, b = -1;
  int to = -1;
  std::string text;  // the title, the subtitle or a room's name
  std::string photo;
  std::string id;
  std::size_t offset = 0;  // restore: where `was` starts
  std::string was;         // restore: the bytes it replaces
};

// Applies edits in order, each to the text the ones before it left, all or none. Writes the
// new text to out and returns true; or returns false with out untouched and error naming the
// first edit that cannot be applied ("edit 2 (link): points 0 and 1 are linked already").
// Each edit's text is parsed back with toml++ and compared with the description the edit
// means before the next edit is made, so a text that would read otherwise is refused, never
// returned. The text is edited as TOML: it need not be a description `build` would take.
bool applyEdits(const std::string& text, const std::vector<DescriptionEdit>& edits,
                std::string& out, std::string& error);

// The restore edit that turns after back into before, byte for byte: the lines that differ
// between them (whole lines, so that `was` is found again after a change elsewhere).
DescriptionEdit undoOf(const std::string& before, const std::string& after);

}  // namespace tourkit
