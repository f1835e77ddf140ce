#include "engine/chain/source/producer_from_translation_source.h"

#include "common/errors/user_canceled_exception.h"

namespace pellam::chain {
namespace {

// CR LF and lone CRs become LF, in place; `breaks` gets the position of
// each and whether it was a CR LF.
void NewlinesToLf(std::u16string& text, std::vector<std::pair<std::size_t, bool>>& breaks) {
  breaks.clear();
  // Nothing moves before the first CR; most texts hold none.
  const std::size_t first = text.find(u'\r');
  if (first == std::u16string::npos) return;
  std::size_t out = first;
  for (std::size_t i = first; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      const bool pair = i + 1 < text.size() && text[i + 1] == u'\n';
      breaks.emplace_back(out, pair);
      text[out++] = u'\n';
      if (pair) ++i;
    } else {
      text[out++] = text[i];
    }
  }
  text.resize(out);
}

}  // namespace

ProducerFromITranslationSource::ProducerFromITranslationSource(IUnknown* source,
                                                               TokenAllocator* allocator,
                                                               bool sentence_mode)
    : Producer(allocator),
      reader_(source, PartOfSpeechArrays::kChecked),
      sentence_mode_(sentence_mode) {}

Token ProducerFromITranslationSource::Produce() {
  Fill();
  Token token = pending_.front();
  pending_.pop_front();
  return token;
}

void ProducerFromITranslationSource::Fill() {
  if (stop_.load(std::memory_order_relaxed)) throw UserCanceledException();
  if (!pending_.empty()) return;
  if (position_ == chunk_.size()) {
    ReadChunk();
    position_ = 0;
  }
  if (chunk_.empty()) {
    if (dropped_lf_) {
      // The input ended with that LF: it completes the CR handed out last.
      delivered_[consumed_ - 1] = u"\r\n";
      dropped_lf_ = false;
    }
    pending_.push_back(allocator_->NewToken(token_type::kEOF));
    return;
  }
  const bool converted =
      next_break_ < chunk_breaks_.size() && chunk_breaks_[next_break_].first == position_;
  std::size_t length = 1;
  if (converted || dropped_lf_) {
    std::u16string delivered = dropped_lf_ ? u"\n" : u"";
    if (!converted) {
      delivered += chunk_[position_];
    } else {
      delivered += chunk_breaks_[next_break_++].second ? u"\r\n" : u"\r";
    }
    if (converted && chunk_breaks_[next_break_ - 1].second) ++extra_delivered_;
    delivered_.emplace(consumed_, std::move(delivered));
    dropped_lf_ = false;
  } else {
    // A run of characters delivered as they are, up to the next converted
    // line break.
    const std::size_t end =
        next_break_ < chunk_breaks_.size() ? chunk_breaks_[next_break_].first : chunk_.size();
    length = end - position_;
  }
  Token word = allocator_->NewToken(token_type::kWord);
  store_->Set(word, std::u16string_view(chunk_).substr(position_, length));
  position_ += length;
  consumed_ += static_cast<std::int64_t>(length);
  pending_.push_back(word);
  if (sentence_mode_ && position_ == chunk_.size())
    pending_.push_back(allocator_->NewToken(token_type::kEndOfSentence));
}

void ProducerFromITranslationSource::ReadChunk() {
  for (;;) {
    TranslationSourceReader::Piece piece = reader_.Read();
    chunk_ = std::move(piece.text);
    // A CR ending the last chunk and an LF starting this one are one line
    // break, already handed out.
    bool joined = after_cr_ && !piece.sentence && !chunk_.empty() && chunk_.front() == u'\n';
    after_cr_ = !piece.sentence && !chunk_.empty() && chunk_.back() == u'\r';
    if (joined) {
      chunk_.erase(0, 1);
      dropped_lf_ = true;
      ++extra_delivered_;
    }
    NewlinesToLf(chunk_, chunk_breaks_);
    next_break_ = 0;
    if (!joined || !chunk_.empty()) return;
  }
}

std::vector<ProducerFromITranslationSource::DeliveredText>
ProducerFromITranslationSource::DeliveredDifferences(std::int64_t from, std::int64_t to) const {
  std::vector<DeliveredText> differences;
  for (auto it = delivered_.lower_bound(from); it != delivered_.end() && it->first < to; ++it)
    differences.push_back({it->first, it->second});
  return differences;
}

}  // namespace pellam::chain
