#pragma once

// The program's one reverse-DNS application id (AppStream rules): its name on
// the session bus, and the id every desktop-facing file and hint is to share.
inline constexpr char kApplicationId[] = "io.github.lanternfly.Desktop";
