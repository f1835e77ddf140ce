// A markup chain with stand-in engine stages, for tests and benchmarks of
// the chain itself: sentences end after every "." and at the end of input,
// each run of letters is "translated" into one upper-case word annotated with
// the characters it came from, and attribute texts pass unchanged. The
// output of a page with upper-case tag names is the page in upper case.
// Runs on the thread that runs its helper.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/chain/output/sgml_translation_chain_helper.h"
#include "platform/text/char_class.h"

namespace pellam::chain::testing {

// Ends a sentence after every "." and at the end of input.
class PeriodEnder final : public Filter {
 public:
  Token Produce() override {
    if (!queue_.empty()) {
      const Token token = queue_.front();
      queue_.pop_front();
      return token;
    }
    const Token token = PullUpstream();
    if (store_ != nullptr && store_->Text(token) == u".")
      queue_.push_back(allocator_->NewToken(token_type::kEndOfSentence));
    if (TypeOf(token) == token_type::kEOF && !after_end_) {
      queue_.push_back(token);
      after_end_ = true;
      return allocator_->NewToken(token_type::kEndOfSentence);
    }
    after_end_ = TypeOf(token) == token_type::kEndOfSentence;
    return token;
  }
  TokenQueue queue_;
  bool after_end_ = false;
};

// "Translates" each run of letters into one upper-case word, annotated with
// the characters it came from; everything else passes.
class UpperCaseTranslator final : public Filter {
 public:
  explicit UpperCaseTranslator(WordAnnotationStore* annotations) : annotations_(annotations) {}
  Token Produce() override {
    while (queue_.empty()) Fill();
    const Token token = queue_.front();
    queue_.pop_front();
    return token;
  }

 private:
  void Fill() {
    std::vector<WordAnnotation> words;
    std::vector<Token> run;
    const auto flush = [&] {
      if (run.empty()) return;
      std::u16string text;
      for (const Token t : run) text += ToUpper(store_->Text(t));
      const Token word = allocator_->NewToken(token_type::kWord);
      store_->Set(word, text);
      words.push_back({30003, 0, 0, 0, 0, run, {word}});
      queue_.push_back(word);
      run.clear();
    };
    for (;;) {
      const Token token = PullUpstream();
      const bool letter = TypeOf(token) == token_type::kWord && store_->Text(token).size() == 1 &&
                          IsAlpha(store_->Text(token)[0]);
      if (letter) {
        run.push_back(token);
        continue;
      }
      flush();
      queue_.push_back(token);
      if (TypeOf(token) == token_type::kEndOfSentence || TypeOf(token) == token_type::kEOF) {
        annotations_->Store(SerialOf(token), words);
        return;
      }
    }
  }
  WordAnnotationStore* annotations_;
  TokenQueue queue_;
};

class PassThrough final : public Filter {
 public:
  Token Produce() override { return PullUpstream(); }
};

class UpperCaseChainHelper final : public SGMLTranslationChainHelper {
 public:
  UpperCaseChainHelper(IUnknown* source, IUnknown* sink, std::u16string base_url,
                       Serial last_serial = TokenAllocator::kLastSerial)
      : SGMLTranslationChainHelper(source, sink, nullptr, {}, last_serial),
        base_url_(std::move(base_url)),
        translator_(&annotations_) {
    ender_.SetTokenAllocator(&allocator_);
    ender_.SetTextStore(&store_);
    translator_.SetTextStore(&store_);
  }

 protected:
  void ConfigureChain(SGMLTranslationChain& chain) override {
    chain.SetSentenceEnder(&ender_);
    chain.SetTranslationFilter(&translator_);
    chain.SetTagTranslator(&tags_filter_);
    chain.SetMarkupSchemeURL("builtin://HTMLMarkup");
  }
  std::u16string GetBaseURL() const override { return base_url_; }

 private:
  std::u16string base_url_;
  PeriodEnder ender_;
  UpperCaseTranslator translator_;
  PassThrough tags_filter_;
};

}  // namespace pellam::chain::testing
