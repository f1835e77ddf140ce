/*
 * Checks the store's contract through its public calls: what Find does to a list the caller has
 * already filled, that a second Store replaces the first, and that lists are copied on the way in
 * and out. The last test follows words through Remove, TakeWord and a new Store, where reused
 * token lists must not bring old tokens back. Each test makes its own store, so their order does
 * not matter.
 */
#include "engine/chain/markup/word_annotation_store.h"

#include <gtest/gtest.h>

namespace pellam::chain {
namespace {

using token_type::kWord;

// Fills the fields the tests do not vary with fixed values other than zero, so that comparing
// whole records also notices a field that was dropped on the way.
WordAnnotation Annotation(std::uint16_t dictionary_id, std::vector<Token> source,
                          std::vector<Token> target) {
  WordAnnotation annotation;
  annotation.dictionary_id = dictionary_id;
  annotation.target_part_of_speech = 4;
  annotation.dictionary_word_length = 2;
  annotation.source_part_of_speech = 0x10001;
  annotation.source_tokens = std::move(source);
  annotation.target_tokens = std::move(target);
  return annotation;
}

TEST(WordAnnotationStoreTest, FindOfAnAbsentKeyLeavesTheOutListAsItWas) {
  WordAnnotationStore store;
  store.Store(1, {Annotation(1, {10}, {20})});
  // Filled beforehand, so that a Find which cleared the list before looking up the key would be
  // noticed.
  std::vector<WordAnnotation> out = {Annotation(7, {1, 2}, {3})};
  const auto before = out;
  EXPECT_FALSE(store.Find(2, out));
  EXPECT_EQ(out, before);
}

TEST(WordAnnotationStoreTest, StoringTwiceKeepsOnlyTheSecondList) {
  WordAnnotationStore store;
  store.Store(5, {Annotation(1, {10}, {20}), Annotation(2, {11}, {21})});
  store.Store(5, {Annotation(3, {12, 13}, {22})});
  std::vector<WordAnnotation> out;
  ASSERT_TRUE(store.Find(5, out));
  EXPECT_EQ(out, std::vector<WordAnnotation>{Annotation(3, {12, 13}, {22})});
}

// An empty list is an entry like another: Find returns true and the old contents go, unlike for an
// absent key.
TEST(WordAnnotationStoreTest, AnEmptyListIsFoundAndEmptiesTheOutList) {
  WordAnnotationStore store;
  store.Store(9, {});
  std::vector<WordAnnotation> out = {Annotation(1, {1}, {2}), Annotation(2, {3}, {4})};
  ASSERT_TRUE(store.Find(9, out));
  EXPECT_TRUE(out.empty());
}

TEST(WordAnnotationStoreTest, KeysAreIndependent) {
  WordAnnotationStore store;
  store.Store(1, {Annotation(1, {10}, {20})});
  store.Store(0xFFFFFE, {Annotation(2, {11}, {21})});
  std::vector<WordAnnotation> out;
  ASSERT_TRUE(store.Find(1, out));
  EXPECT_EQ(out[0].dictionary_id, 1);
  ASSERT_TRUE(store.Find(0xFFFFFE, out));
  EXPECT_EQ(out[0].dictionary_id, 2);
}

TEST(WordAnnotationStoreTest, StoredAndFoundListsAreCopies) {
  WordAnnotationStore store;
  std::vector<WordAnnotation> stored = {
      Annotation(1, {MakeToken(kWord, 1)}, {MakeToken(kWord, 2)})};
  store.Store(3, stored);
  // A named list goes to the copying overload of Store, so this change must stay outside. The
  // braced lists of the other tests are temporaries and go to the overload that moves.
  stored[0].source_tokens.push_back(99);

  std::vector<WordAnnotation> first;
  ASSERT_TRUE(store.Find(3, first));
  EXPECT_EQ(first[0].source_tokens, std::vector<Token>{MakeToken(kWord, 1)});
  first[0].target_tokens.clear();
  first.push_back(Annotation(8, {}, {}));

  std::vector<WordAnnotation> second;
  ASSERT_TRUE(store.Find(3, second));
  EXPECT_EQ(second, std::vector<WordAnnotation>{
                        Annotation(1, {MakeToken(kWord, 1)}, {MakeToken(kWord, 2)})});
}

TEST(WordAnnotationStoreTest, FindReplacesALongerOutListRecordByRecord) {
  WordAnnotationStore store;
  store.Store(4, {Annotation(1, {1}, {2})});
  std::vector<WordAnnotation> out = {Annotation(5, {5, 6, 7}, {8}), Annotation(6, {}, {}),
                                     Annotation(7, {}, {})};
  ASSERT_TRUE(store.Find(4, out));
  EXPECT_EQ(out, std::vector<WordAnnotation>{Annotation(1, {1}, {2})});
}

TEST(WordAnnotationStoreTest, WordsTakenAfterARemovalAreEmptyAndTheOtherListsStay) {
  WordAnnotationStore store;
  EXPECT_EQ(store.TakeWord(), WordAnnotation{}) << "from a store that let nothing go";
  // More words than the 1024 the store keeps for reuse. The 1502 calls of TakeWord below therefore
  // get 1024 words with used lists and then 478 new ones, and the two kinds must compare equal.
  std::vector<WordAnnotation> many(1500, Annotation(4, {1, 2, 3}, {4, 5}));
  store.Store(1, many);
  store.Store(2, {Annotation(2, {11}, {21})});
  store.Remove(1);
  store.Remove(3);  // absent: nothing happens

  std::vector<WordAnnotation> taken;
  for (std::size_t i = 0; i < many.size() + 2; ++i) {
    taken.push_back(store.TakeWord());
    EXPECT_EQ(taken.back(), WordAnnotation{}) << i;
  }
  // Writes into lists that held tokens before: after storing, only 7 and 8 may be found in them.
  taken[0].source_tokens.push_back(7);
  taken[0].target_tokens.push_back(8);
  store.Store(4, {taken[0]});

  std::vector<WordAnnotation> out;
  EXPECT_FALSE(store.Find(1, out));
  ASSERT_TRUE(store.Find(2, out));
  EXPECT_EQ(out, std::vector<WordAnnotation>{Annotation(2, {11}, {21})});
  ASSERT_TRUE(store.Find(4, out));
  EXPECT_EQ(out[0].source_tokens, std::vector<Token>{7});
  EXPECT_EQ(out[0].target_tokens, std::vector<Token>{8});
}

}  // namespace
}  // namespace pellam::chain
