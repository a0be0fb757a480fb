// The site's poster: the picture the room menu's first frame draws (the title over the whole
// window, the icons of the rooms down its left edge, none hovered), made when the site is
// published, so that the page can show it before the program has started. It is drawn as the
// program's fixed-function pipeline draws the menu: each picture stretched over its quad with
// bilinear filtering between texel centres, repeating at the edges, and a pixel drawn when its
// centre lies in the quad; a picture that cannot be loaded is the program's placeholder.
#pragma once

#include <filesystem>
#include <string>

namespace tourkit {

inline constexpr const char* kPosterName = "poster.jpg";

// Writes site/poster.jpg from the site's data/ (JPEG, quality 92, no chroma subsampling).
// False, with the reason, when it cannot be written.
bool writePoster(const std::filesystem::path& site, std::string& error);

}  // namespace tourkit
