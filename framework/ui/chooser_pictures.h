// The choosers' pictures, embedded into the program with
// pellam_add_chooser_pictures(<program>): the language-pair flags (28x16,
// named as EngineChooser::PairPictureName gives them, ignoring case), the
// unknown-pair picture and the two 12x12 check marks of the chooser menus.
//
// Threading: the user-interface thread (QPixmap). Not guaranteed: a picture
// for every pair (a null pixmap says there is none).
#pragma once

#include <string_view>

#include <QPixmap>

namespace pellam::framework {

inline constexpr int kCheckMarkNormal = 1500;       // black on white
inline constexpr int kCheckMarkHighlighted = 1501;  // white on black

// The named picture, or a null pixmap.
QPixmap LoadChooserPicture(std::string_view name);
QPixmap LoadChooserPicture(int number);

}  // namespace pellam::framework
