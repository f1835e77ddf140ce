/*
 * Converts word records to and from ten parallel integer arrays held in VARIANTs. Writing flattens
 * the records and stores one field per array: 0 and 1 for entries, 2 to 5 for source ranges, 6 to
 * 9 for target ranges. Reading copies each array out under a lock, checks lengths within each
 * group, turns columns back into rows and rebuilds the records. Both directions depend on the same
 * array order.
 */
#include "engine/chain/words/word_alignment_arrays.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/base/hresult_exception.h"

namespace pellam::engine {

SafeArrayReader::SafeArrayReader(const VARIANT* value) {
  if (value == nullptr) throw HresultException(E_INVALIDARG);
  // The members keep their defaults, so the reader reports zero bytes and its destructor has
  // nothing to unlock.
  if (value->vt == VT_EMPTY) return;
  if ((value->vt & VT_ARRAY) == 0 || (value->vt & VT_BYREF) != 0 || value->parray == nullptr ||
      SafeArrayGetDim(value->parray) != 1) {
    throw HresultException(E_INVALIDARG);
  }
  SAFEARRAY* array = value->parray;
  LONG lower = 0;
  LONG upper = 0;
  ThrowIfFailed(SafeArrayGetLBound(array, 1, &lower));
  ThrowIfFailed(SafeArrayGetUBound(array, 1, &upper));
  ThrowIfFailed(SafeArrayGetVartype(array, &element_type_));
  element_size_ = SafeArrayGetElemsize(array);
  // Computed in 64 bits because the distance between two LONG bounds can overflow a LONG. Bounds 5
  // to 7 give 3, and 0 to -1 give 0.
  const int64_t count = static_cast<int64_t>(upper) - lower + 1;
  void* data = nullptr;
  ThrowIfFailed(SafeArrayAccessData(array, &data));
  // Nothing after the access call throws. A throw there would leave the array locked, since the
  // destructor does not run for a constructor that fails.
  array_ = array;
  data_ = data;
  size_bytes_ = count > 0 ? static_cast<std::size_t>(count) * element_size_ : 0;
}

SafeArrayReader::~SafeArrayReader() {
  if (array_ != nullptr) SafeArrayUnaccessData(array_);
}

namespace {

// The 32-bit integers of one array.
std::vector<int32_t> ReadIntegers(const VARIANT* value) {
  SafeArrayReader reader(value);
  // Comes before the type check, so an empty array is accepted whatever its element type.
  if (reader.size_bytes() == 0) return {};
  if (reader.element_size() != sizeof(int32_t) ||
      (reader.element_type() != VT_I4 && reader.element_type() != VT_UI4 &&
       reader.element_type() != VT_INT && reader.element_type() != VT_UINT)) {
    throw HresultException(E_INVALIDARG);
  }
  std::vector<int32_t> values(reader.size_bytes() / sizeof(int32_t));
  // Copies the bits unchanged, so an unsigned element above the int32_t maximum turns negative.
  // The copy outlives the reader's lock.
  std::memcpy(values.data(), reader.data(), values.size() * sizeof(int32_t));
  return values;
}

// Reads the arrays [first, first + count), which must be equally long.
std::vector<std::vector<int32_t>> ReadGroup(const WordArrayVariants& arrays, std::size_t first,
                                            std::size_t count) {
  std::vector<std::vector<int32_t>> group;
  for (std::size_t i = first; i < first + count; ++i) {
    group.push_back(ReadIntegers(arrays[i]));
    // The first array is compared with itself; each later one must match its length, so ToRanges
    // can use one index for all four.
    if (group.back().size() != group.front().size()) throw HresultException(E_INVALIDARG);
  }
  return group;
}

std::vector<WordRange> ToRanges(const std::vector<std::vector<int32_t>>& group) {
  std::vector<WordRange> ranges;
  for (std::size_t k = 0; k < group[0].size(); ++k) {
    // Columns {0, 4}, {2, 1}, {9, 9}, {0, 0} become the ranges {0, 2, 9, 0} and {4, 1, 9, 0}.
    ranges.push_back({group[0][k], group[1][k], group[2][k], group[3][k]});
  }
  return ranges;
}

// `field` of every record, as one VT_I4 vector into `out` (VT_EMPTY for no
// records).
template <typename Record>
void WriteField(const std::vector<Record>& records, int32_t Record::*field, VARIANT* out) {
  // Does not release earlier contents; the caller has to clear the VARIANT beforehand.
  VariantInit(out);
  if (records.empty()) return;
  SafeArray array(SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(records.size())));
  if (!array) throw HresultException(E_OUTOFMEMORY);
  {
    // The inner scope ends the lock before the array is detached and handed over.
    SafeArrayDataLock lock(array.Get());
    ThrowIfFailed(lock.hr());
    int32_t* element = lock.Elements<int32_t>().data();
    for (const Record& record : records) *element++ = record.*field;
  }
  // Set only once the array is filled, so a failure leaves VT_EMPTY and the array is still
  // released by its owner here.
  out->vt = VT_ARRAY | VT_I4;
  out->parray = array.Detach();
}

}  // namespace

void RangesToVariantArrays(const WordAlignments& words, const WordArrayVariants& arrays) {
  std::vector<SharedWordEntry> entries;
  std::vector<WordRange> source;
  std::vector<WordRange> target;
  FlattenWordAlignments(words, entries, source, target);
  FlatRangesToVariantArrays(entries, source, target, arrays);
}

void FlatRangesToVariantArrays(const std::vector<SharedWordEntry>& entries,
                               const std::vector<WordRange>& source,
                               const std::vector<WordRange>& target,
                               const WordArrayVariants& arrays) {
  WriteField(entries, &SharedWordEntry::dict_id, arrays[0]);
  WriteField(entries, &SharedWordEntry::dict_word_len, arrays[1]);
  // The number is the first of four consecutive arrays for that side.
  for (const auto& [ranges, first] : {std::pair{&source, 2}, std::pair{&target, 6}}) {
    WriteField(*ranges, &WordRange::start, arrays[first]);
    WriteField(*ranges, &WordRange::length, arrays[first + 1]);
    WriteField(*ranges, &WordRange::pos, arrays[first + 2]);
    WriteField(*ranges, &WordRange::entry, arrays[first + 3]);
  }
}

WordAlignments VariantArraysToRanges(const WordArrayVariants& arrays) {
  // Each group is checked on its own, so the number of ranges may differ from the number of
  // entries. Entry indexes go to BuildWordAlignments unchecked.
  const auto shared = ReadGroup(arrays, 0, 2);
  std::vector<SharedWordEntry> entries;
  for (std::size_t k = 0; k < shared[0].size(); ++k)
    entries.push_back({shared[0][k], shared[1][k]});
  const std::vector<WordRange> source = ToRanges(ReadGroup(arrays, 2, 4));
  const std::vector<WordRange> target = ToRanges(ReadGroup(arrays, 6, 4));
  return BuildWordAlignments(entries, source, target);
}

}  // namespace pellam::engine
