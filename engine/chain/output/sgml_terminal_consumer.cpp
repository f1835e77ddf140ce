/*
 * Reports progress from the head producer's count and maps each sentence's source text back to the
 * characters as delivered.
 */
#include "engine/chain/output/sgml_terminal_consumer.h"

#include <algorithm>
#include <limits>

namespace pellam::chain {

std::int32_t SGMLTerminalConsumer::CharactersConsumed() const {
  if (source_ == nullptr) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(
      source_->CharactersDelivered(), std::numeric_limits<std::int32_t>::max()));
}

// position_ advances by the size before restoring, which keeps it in the head producer's count.
// Each difference replaces one unit: "a\nb" with CR LF at 1 becomes "a", CR LF, "b", and the
// adjuster is told of 1 extra unit at offset 1.
void SGMLTerminalConsumer::RestoreDeliveredLineBreaks(std::u16string& text,
                                                      engine::TextOffsetAdjuster& adjuster) {
  const std::int64_t start = position_;
  position_ += static_cast<std::int64_t>(text.size());
  if (source_ == nullptr) return;
  std::u16string restored;
  restored.reserve(text.size());
  std::size_t copied = 0;
  for (const auto& [position, delivered] : source_->DeliveredDifferences(start, position_)) {
    const auto at = static_cast<std::size_t>(position - start);
    restored.append(text, copied, at - copied);
    if (delivered.size() > 1)
      adjuster.Adjust(static_cast<std::uint32_t>(restored.size()),
                      static_cast<std::uint32_t>(delivered.size() - 1), true);
    restored += delivered;
    copied = at + 1;
  }
  restored.append(text, copied);
  text = std::move(restored);
}

}  // namespace pellam::chain
