/*
 * Shows what each input stage does to one text by running it through six chains, of one to six
 * stages. Dump builds a fresh Chain for each length, and Run pulls tokens from its last stage
 * until the end-of-file token is printed. All stages of a chain share its allocator and text
 * store, where Run looks up the texts. Only the full chain also prints open elements, which it
 * asks of the MarkupStateStore given to the state recorder.
 */
#include "engine/chain/markup/markup_stage_dump.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/chain/markup/compound_token_database.h"
#include "engine/chain/markup/html_no_translate_filter.h"
#include "engine/chain/markup/html_ref_substituter.h"
#include "engine/chain/markup/html_sentence_ender.h"
#include "engine/chain/markup/html_state_recorder.h"
#include "engine/chain/markup/markup_state_store.h"
#include "engine/chain/markup/no_translate_filter.h"
#include "engine/chain/markup/sgml_tokenizer.h"
#include "engine/chain/markup/string_token_source.h"
#include "engine/chain/token_type_registry.h"
#include "platform/text/utf.h"

namespace pellam::chain {
namespace {

// In the order in which Chain adds its stages: entry n - 1 names the last stage of a chain of n.
// The names, the constructor and kStageCount must change together.
constexpr const char* kStageNames[] = {
    "tokenizer",     "references",     "no-translate marks", "no-translate regions",
    "sentence ends", "state recorder",
};
constexpr int kStageCount = 6;

// Falls back from the registry to fixed names and then to the bare number, so that a type without
// a name still prints as something.
std::string TypeName(TokenType type) {
  std::string name = TokenTypeRegistry::Instance().NameOf(type);
  if (!name.empty()) return name;
  switch (type) {
    case token_type::kStartTag:
      return "StartTag";
    case token_type::kEndTag:
      return "EndTag";
    case token_type::kReference:
      return "Reference";
    default:
      return std::to_string(type);
  }
}

// The input stages of one markup chain, up to a given stage.
class Chain {
 public:
  // Last() is called before the new stage is pushed, so each stage reads from the one before it.
  // With `stages` 3 the chain is tokenizer, references, no-translate marks.
  Chain(std::u16string_view text, const MarkupTags& tags, int stages)
      : tags_(tags.Clone()),
        source_(std::u16string(text), &allocator_, &store_),
        tracker_(tags_.get(), &store_, &allocator_) {
    stages_.push_back(std::make_unique<SGMLTokenizer>(&source_, tags_.get(), &allocator_, &store_));
    if (stages > 1)
      stages_.push_back(std::make_unique<HTMLRefSubstituter>(Last(), tags_.get(), &allocator_,
                                                             &store_, &references_));
    if (stages > 2)
      stages_.push_back(
          std::make_unique<HTMLNoTranslateFilter>(Last(), tags_.get(), &allocator_, &store_));
    if (stages > 3)
      stages_.push_back(std::make_unique<NoTranslateFilter>(Last(), &allocator_, &regions_));
    if (stages > 4)
      stages_.push_back(std::make_unique<HTMLSentenceEnder>(Last(), tags_.get(), &allocator_));
    if (stages > 5)
      stages_.push_back(std::make_unique<HTMLStateRecorder>(Last(), tags_.get(), &allocator_,
                                                            &store_, &tracker_));
  }

  std::string Run() {
    std::string out;
    const bool record = stages_.size() == kStageCount;
    for (;;) {
      const Token token = Last()->Produce();
      out += TypeName(TypeOf(token));
      out += '\t';
      out += MarkupStageDump::Escape(TextOf(token));
      if (record) {
        std::vector<Token> open;
        // A token the tracker never recorded leaves `open` empty, and its line ends in a bare @.
        tracker_.GetOpenChain(token, open);
        out += "\t@";
        for (const Token element : open) {
          std::u16string_view name;
          out += ' ';
          out += tags_->ParseMarkup(store_.Text(element), &name, nullptr)
                     ? ToUtf8(name)
                     : MarkupStageDump::Escape(store_.Text(element));
        }
      }
      out += '\n';
      // Tested after the line is written, so that the end-of-file token shows too.
      if (TypeOf(token) == token_type::kEOF) break;
    }
    if (record) {
      out += "open elements:";
      for (const std::u16string& text : tracker_.SerializeOpenElements())
        out += " [" + MarkupStageDump::Escape(text) + "]";
      out += '\n';
    }
    return out;
  }

 private:
  Producer* Last() { return stages_.back().get(); }

  // A "NoTranslate" token shows the texts it stands for.
  std::u16string TextOf(Token token) const {
    std::vector<Token> parts;
    if (TypeOf(token) != token_type::kNoTranslate || !regions_.GetParts(token, parts))
      return std::u16string(store_.Text(token));
    std::u16string text;
    for (const Token part : parts) text += store_.Text(part);
    return text;
  }

  // The source, the tracker and the stages hold pointers to members above them, so this order
  // matters and stages_ stays last, to be destroyed first.
  TokenAllocator allocator_;
  TokenTextStore store_;
  std::unique_ptr<MarkupTags> tags_;
  CompoundTokenDatabase references_;
  CompoundTokenDatabase regions_;
  StringTokenSource source_;
  MarkupStateStore tracker_;
  std::vector<std::unique_ptr<Producer>> stages_;
};

}  // namespace

std::string MarkupStageDump::Escape(std::u16string_view text) {
  std::u16string escaped;
  for (const char16_t c : text) {
    switch (c) {
      case u'\n':
        escaped += u"\\n";
        break;
      case u'\r':
        escaped += u"\\r";
        break;
      case u'\t':
        escaped += u"\\t";
        break;
      // Doubled so that a backslash followed by n in the text does not print like a line feed.
      case u'\\':
        escaped += u"\\\\";
        break;
      default:
        // Other control characters become two hex digits: 0x1B prints as \x1B, five bytes with the
        // ending null.
        if (c < 0x20 || c == 0x7F) {
          char code[8];
          std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(c));
          escaped += ToUtf16(code);
        } else {
          escaped += c;
        }
    }
  }
  return ToUtf8(escaped);
}

std::string MarkupStageDump::Dump(std::u16string_view text, const MarkupTags& tags) {
  // TypeName asks the registry for names, so the types stay registered until the last chain has
  // run.
  RegisterStandardTokenTypes();
  std::string out;
  for (int stages = 1; stages <= kStageCount; ++stages) {
    out += "== ";
    out += kStageNames[stages - 1];
    out += " ==\n";
    out += Chain(text, tags, stages).Run();
  }
  UnregisterStandardTokenTypes();
  return out;
}

}  // namespace pellam::chain
