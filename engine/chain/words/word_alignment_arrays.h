// The ten-array VARIANT form of word records as it crosses COM: per shared
// word entry its dictionary id and word length, per source range and per
// target range its start, length, part of speech and entry index; each a
// VT_ARRAY|VT_I4 vector with lower bound 0, or VT_EMPTY for no elements.
// Failures raise HresultException. One thread at a time.
#pragma once

#include <array>
#include <vector>

#include "engine/chain/word_alignment.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace pellam::engine {

inline constexpr std::size_t kWordArrayCount = 10;
using WordArrayVariants = std::array<VARIANT*, kWordArrayCount>;

// Holds the data of the one-dimensional array of a VARIANT for reading. A
// VT_EMPTY VARIANT gives no data; anything else that is not a VT_ARRAY with a
// one-dimensional array raises E_INVALIDARG.
class SafeArrayReader {
 public:
  explicit SafeArrayReader(const VARIANT* value);
  SafeArrayReader(const SafeArrayReader&) = delete;
  SafeArrayReader& operator=(const SafeArrayReader&) = delete;
  ~SafeArrayReader();

  const void* data() const { return data_; }
  std::size_t size_bytes() const { return size_bytes_; }
  UINT element_size() const { return element_size_; }
  VARTYPE element_type() const { return element_type_; }

 private:
  SAFEARRAY* array_ = nullptr;
  const void* data_ = nullptr;
  std::size_t size_bytes_ = 0;
  UINT element_size_ = 0;
  VARTYPE element_type_ = VT_EMPTY;
};

// Writes the records into the ten caller-owned VARIANTs (each reset to
// VT_EMPTY first; those already filled stay filled when a later one fails).
void RangesToVariantArrays(const WordAlignments& words, const WordArrayVariants& arrays);
// As RangesToVariantArrays, from the flat form (FlattenWordAlignments'):
// the ranges name their entries by index and come in entry order.
void FlatRangesToVariantArrays(const std::vector<SharedWordEntry>& entries,
                               const std::vector<WordRange>& source,
                               const std::vector<WordRange>& target,
                               const WordArrayVariants& arrays);
// Reads the records; arrays of one group must be equally long, and arrays
// whose elements are not 4-byte integers are refused (E_INVALIDARG).
WordAlignments VariantArraysToRanges(const WordArrayVariants& arrays);

}  // namespace pellam::engine
