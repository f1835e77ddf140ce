/*
 * Finds an embedded picture by name or by number and decodes it into a pixmap.
 */
#include "framework/ui/chooser_pictures.h"

#include <span>

#include "platform/fs/resources.h"
#include "platform/text/utf.h"

namespace pellam::framework {

namespace {

constexpr std::u16string_view kPictureType = u"BITMAP";

QPixmap FromBytes(const std::optional<std::span<const BYTE>>& bytes) {
  QPixmap picture;
  // The resource type is BITMAP but the data is read as PNG; a resource not found or not decodable
  // leaves the pixmap null.
  if (bytes) picture.loadFromData(bytes->data(), static_cast<uint>(bytes->size()), "PNG");
  return picture;
}

}  // namespace

QPixmap LoadChooserPicture(std::string_view name) {
  const std::u16string wide = ToUtf16(name);
  return FromBytes(FindResourceBytes(kPictureType, std::u16string_view(wide)));
}

QPixmap LoadChooserPicture(int number) {
  return FromBytes(FindResourceBytes(kPictureType, static_cast<WORD>(number)));
}

}  // namespace pellam::framework
