/*
 * Checks what the tokens of a chain rest on: the allocator that issues serials, the registry of
 * type names, the pool that hands out room for characters, and the store that finds a text by a
 * token's serial. Most tests build their own objects and stand alone. The registry is one object
 * for the whole process, so a name registered in one test is still there in the next, and the two
 * registry tests rely on running in the order written.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/chain/string_pool.h"
#include "engine/chain/token.h"
#include "engine/chain/token_allocator.h"
#include "engine/chain/token_text_store.h"
#include "engine/chain/token_type_registry.h"

namespace pellam::chain {
namespace {

TEST(TokenAllocator, SerialsStartAtOneAboveTheTypeByte) {
  TokenAllocator allocator;
  // The type 23 is 0x17 and fills the low byte; serial 1 above it adds 0x100, which gives 0x117.
  // The next serial gives 0x217.
  EXPECT_EQ(allocator.NewToken(token_type::kWord), 0x00000117u);
  EXPECT_EQ(allocator.NewToken(token_type::kWord), 0x00000217u);
  Token eof = allocator.NewToken(token_type::kEOF);
  EXPECT_EQ(TypeOf(eof), token_type::kEOF);
  // One count serves all types: after two words the EOF gets serial 3, not a first serial of its
  // own.
  EXPECT_EQ(SerialOf(eof), 3u);
}

TEST(TokenAllocator, FailsInsteadOfReusingSerials) {
  // The argument is the last serial that may be issued, so 1, 2 and 3 succeed and the fourth call
  // throws.
  TokenAllocator allocator(3);
  for (Serial serial = 1; serial <= 3; ++serial)
    EXPECT_EQ(SerialOf(allocator.NewToken(token_type::kBad)), serial);
  EXPECT_THROW((void)allocator.NewToken(token_type::kWord), TokenSerialsExhausted);
  // Running out is lasting: a later call throws too and does not start again at a used serial.
  EXPECT_THROW((void)allocator.NewToken(token_type::kWord), TokenSerialsExhausted);
}

TEST(TokenAllocator, SerialsGoFarBeyondTwentyFourBitsAndNeverMakeTheNoToken) {
  // A 50 MB page makes more tokens than a 24-bit serial could number.
  constexpr Serial kPast24Bits = Serial{1} << 24;
  static_assert(TokenAllocator::kLastSerial > Serial{1} << 48);
  // kBad is type 0, as in kNoToken, so the serial alone keeps the two apart; the last serial must
  // stay below the highest 56-bit value.
  static_assert(MakeToken(token_type::kBad, TokenAllocator::kLastSerial) != kNoToken);
  // Shifted up by the type byte, this serial becomes bit 32 of the token, which a 32-bit token
  // would lose.
  static_assert(SerialOf(MakeToken(token_type::kWord, kPast24Bits)) == kPast24Bits);
  static_assert(TypeOf(MakeToken(token_type::kWord, kPast24Bits)) == token_type::kWord);
}

TEST(TokenAllocator, ThreadsNeverShareASerial) {
  TokenAllocator allocator;
  constexpr int kThreads = 4, kEach = 20000;
  // Sized before the threads start, so each thread appends to a vector of its own and the
  // allocator is all they share.
  std::vector<std::vector<Token>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while earlier threads may still be
    // running.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) drawn[t].push_back(allocator.NewToken(token_type::kWord));
    });
  }
  for (auto& thread : threads) thread.join();
  // Serials 1 to 80000 (4 times 20000) index this directly and slot 0 stays unused; that takes
  // serials to be issued without gaps.
  std::vector<bool> seen(kThreads * kEach + 1);
  for (const auto& tokens : drawn) {
    for (Token token : tokens) {
      ASSERT_FALSE(seen[SerialOf(token)]);
      seen[SerialOf(token)] = true;
    }
  }
}

TEST(TokenType, TextBearingTypes) {
  // The counter is an int because a TokenType would wrap from 255 to 0 and the loop would never
  // end.
  for (int type = 0; type < 256; ++type) {
    bool expected =
        (type >= 3 && type <= 25) || (type >= 27 && type <= 30) || (type >= 32 && type <= 34);
    EXPECT_EQ(IsTextTokenType(static_cast<TokenType>(type)), expected) << type;
  }
  EXPECT_TRUE(IsTextTokenType(32));  // no name, still text
  EXPECT_FALSE(IsTextTokenType(token_type::kContinueSentence));
  EXPECT_FALSE(IsTextTokenType(token_type::kIgnoredEndOfSentence));
}

TEST(TokenTypeRegistry, StandardNamesAndIds) {
  RegisterStandardTokenTypes();
  TokenTypeRegistry& registry = TokenTypeRegistry::Instance();
  EXPECT_EQ(registry.FindByName("Bad"), 0u);
  EXPECT_EQ(registry.FindByName("EOF"), 1u);
  EXPECT_EQ(registry.FindByName("EndOfSentence"), 2u);
  EXPECT_EQ(registry.FindByName("Number"), 19u);
  EXPECT_EQ(registry.FindByName("Word"), 23u);
  EXPECT_EQ(registry.FindByName("Minus"), 33u);
  EXPECT_EQ(registry.FindByName("EndSelectionRegion"), 42u);
  // An unknown name gives 0, which is also the id of "Bad", so the id alone cannot tell the two
  // apart.
  EXPECT_EQ(registry.FindByName("NoSuchType"), 0u);
  // Holds only until the next test gives id 32 a name, which then stays for the life of the
  // process.
  EXPECT_EQ(registry.NameOf(32), "");
  EXPECT_EQ(registry.NameOf(22), "Tab");
  // Registering again changes nothing; the names outlive the count.
  RegisterStandardTokenTypes();
  UnregisterStandardTokenTypes();
  UnregisterStandardTokenTypes();
  // One call more than the two registrations above; names and ids must survive that as well.
  UnregisterStandardTokenTypes();
  EXPECT_EQ(registry.Register("Number", 0), 19u);
  EXPECT_EQ(registry.FindByName("Number"), 19u);
  EXPECT_EQ(registry.Register("Bad", 0), 0u);
}

TEST(TokenTypeRegistry, NewNamesTakeTheLowestFreeIdAndKeepIt) {
  RegisterStandardTokenTypes();
  TokenTypeRegistry& registry = TokenTypeRegistry::Instance();
  // Passing 0 as the id leaves the choice to the registry.
  std::uint32_t id = registry.Register("RegistryTestFirst", 0);
  EXPECT_EQ(id, 32u);  // the one standard id without a name
  EXPECT_EQ(registry.NameOf(id), "RegistryTestFirst");
  // A known name keeps its id, and the 200 asked for here is ignored.
  EXPECT_EQ(registry.Register("RegistryTestFirst", 200), id);
  // An id already held keeps its first name in the id direction.
  EXPECT_EQ(registry.Register("RegistryTestSecond", id), id);
  EXPECT_EQ(registry.FindByName("RegistryTestSecond"), id);
  EXPECT_EQ(registry.NameOf(id), "RegistryTestFirst");
  EXPECT_EQ(registry.Register("StartTagForTest", 69), 69u);
  // A type has to fit the token's low byte, so 255 is the highest id.
  EXPECT_THROW(registry.Register("TooHigh", 256), std::invalid_argument);
  UnregisterStandardTokenTypes();
}

TEST(StringPool, CarvesBlocksFirstFit) {
  constexpr std::size_t kBlock = StringPool::kBlockSize;
  StringPool pool;
  char16_t* a = pool.Allocate(kBlock - 4);  // remainder of 4 is kept
  EXPECT_EQ(pool.FreeRunCount(), 1u);
  EXPECT_EQ(pool.Allocate(3), a + kBlock - 4);  // 1 would be left: the run goes whole
  EXPECT_EQ(pool.FreeRunCount(), 0u);

  // No free run is left, so this opens the second block and leaves a run of kBlock - 10 at c + 10.
  char16_t* c = pool.Allocate(10);
  EXPECT_EQ(pool.BlockCount(), 2u);
  EXPECT_EQ(pool.Allocate(20), c + 10);
  // Too big for the remainder: a new block, whose remainder queues behind.
  char16_t* d = pool.Allocate(kBlock - 20);
  EXPECT_EQ(pool.BlockCount(), 3u);
  EXPECT_EQ(pool.FreeRunCount(), 2u);
  EXPECT_EQ(pool.Allocate(kBlock - 30), c + 30);  // first fit, used up exactly
  EXPECT_EQ(pool.FreeRunCount(), 1u);
  // Only the run of 20 behind d remains, and it serves this request without a fourth block.
  EXPECT_EQ(pool.Allocate(5), d + kBlock - 20);
  EXPECT_EQ(pool.BlockCount(), 3u);
}

TEST(StringPool, LargeRequestsGetABlockOfTheirOwn) {
  StringPool pool;
  // The first size is the smallest that gets its own block, the second is far larger than a
  // regular block.
  for (std::size_t n : {StringPool::kBlockSize - 2, StringPool::kBlockSize * 3}) {
    char16_t* room = pool.Allocate(n);
    room[n - 1] = u'x';  // the whole room is writable
    EXPECT_EQ(pool.FreeRunCount(), 0u);
  }
  EXPECT_EQ(pool.BlockCount(), 2u);
  // One short of the threshold: a regular block, remainder 3 kept.
  (void)pool.Allocate(StringPool::kBlockSize - 3);
  EXPECT_EQ(pool.FreeRunCount(), 1u);
}

TEST(TokenTextStore, SetGetReplaceAndShare) {
  TokenTextStore store;
  TokenAllocator allocator;
  Token word = allocator.NewToken(token_type::kWord);
  Token never = allocator.NewToken(token_type::kWord);
  // Starts non-null to show that a failed Get sets the pointer to null.
  const char16_t* text = u"stale";
  EXPECT_FALSE(store.Get(never, text));
  EXPECT_EQ(text, nullptr);

  store.Set(word, u"first");
  const char16_t* first = nullptr;
  ASSERT_TRUE(store.Get(word, first));
  EXPECT_EQ(std::u16string(first), u"first");

  store.Set(word, u"second text");
  const char16_t* second = nullptr;
  std::size_t length = 0;
  ASSERT_TRUE(store.GetWithLength(word, second, length));
  EXPECT_EQ(std::u16string_view(second, length), u"second text");
  EXPECT_EQ(std::u16string(first), u"first");  // old pointers stay valid

  // Same serial, other type: one text.
  EXPECT_EQ(store.Text(MakeToken(token_type::kPeriod, SerialOf(word))), u"second text");

  Token empty = allocator.NewToken(token_type::kSpace);
  // An empty text counts as a text: the lookup succeeds with length 0, while a serial never set
  // makes it fail.
  store.Set(empty, u"");
  const char16_t* empty_text = nullptr;
  length = 99;
  ASSERT_TRUE(store.GetWithLength(empty, empty_text, length));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(empty_text[0], u'\0');

  std::size_t untouched = 7;
  EXPECT_FALSE(store.GetWithLength(never, empty_text, untouched));
  EXPECT_EQ(untouched, 7u);
}

TEST(TokenTextStore, SingleCharactersComeBackNulTerminated) {
  TokenTextStore store;
  TokenAllocator allocator;
  for (const char16_t c : {u'a', u'\0', u'\xFFFF', u'\xD800'}) {
    const Token token = allocator.NewToken(token_type::kWord);
    // Nothing terminates c in memory, so the NUL expected at text[1] must come from the store.
    store.Set(token, std::u16string_view(&c, 1));
    const char16_t* text = nullptr;
    std::size_t length = 0;
    ASSERT_TRUE(store.GetWithLength(token, text, length));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(text[0], c);
    EXPECT_EQ(text[1], u'\0');
  }
}

TEST(TokenTextStore, KeepsEmbeddedNulsAndSparseSerials) {
  TokenTextStore store;
  const std::u16string with_nul(u"a\0b", 3);
  Token high = MakeToken(token_type::kWord, 0xFFFFFF);
  store.Set(high, with_nul);
  EXPECT_EQ(store.Text(high), with_nul);
  EXPECT_EQ(store.Text(MakeToken(token_type::kWord, 0xFFFFFE)), u"");
  const std::u16string big(StringPool::kBlockSize * 2, u'z');
  store.Set(MakeToken(token_type::kWord, 5), big);
  EXPECT_EQ(store.Text(MakeToken(token_type::kWord, 5)), big);
}

TEST(TokenTextStore, SerialsOfPagesNotYetMadeHaveNoTextInAnyStore) {
  // Serials 4096 apart fall in different pages; the page between the two set
  // is not made.
  const auto token = [](Serial serial) { return MakeToken(token_type::kWord, serial); };
  TokenTextStore first;
  TokenTextStore second;
  first.Set(token(5), u"a");
  // Serial 8197 lies two pages above serial 5, so the page of serial 4101, looked up below, is
  // still unmade.
  first.Set(token(2 * 4096 + 5), u"far");
  second.Set(token(3 * 4096), u"x");
  const char16_t* text = u"stale";
  EXPECT_FALSE(first.Get(token(4096 + 5), text));
  EXPECT_EQ(text, nullptr);

  // A text set in one store's new page shows in no other store.
  first.Set(token(4096 + 5), u"middle");
  EXPECT_EQ(first.Text(token(4096 + 5)), u"middle");
  EXPECT_EQ(second.Text(token(4096 + 5)), u"");
  EXPECT_EQ(second.Text(token(5)), u"");
  second.Set(token(2 * 4096 + 6), u"yz");
  EXPECT_EQ(first.Text(token(2 * 4096 + 6)), u"");
  EXPECT_EQ(first.Text(token(2 * 4096 + 5)), u"far");
  EXPECT_EQ(second.Text(token(2 * 4096 + 6)), u"yz");
}

TEST(TokenTextStore, TextsOfEveryLengthComeBackWholeAndNulTerminated) {
  TokenTextStore store;
  TokenAllocator allocator;
  // Around the lengths where a stored length needs more than 16 bits.
  for (const std::size_t size : {std::size_t{2}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{65537}, std::size_t{200000}}) {
    std::u16string text(size, u'x');
    // A different last character shows up a text that lost its end.
    text.back() = u'y';
    const Token token = allocator.NewToken(token_type::kWord);
    store.Set(token, text);
    const char16_t* stored = nullptr;
    std::size_t length = 0;
    ASSERT_TRUE(store.GetWithLength(token, stored, length)) << size;
    // A length cut to 16 bits would come back as 0 for 65536 and as 1 for 65537.
    EXPECT_EQ(length, size);
    EXPECT_EQ(std::u16string_view(stored, length), text) << size;
    EXPECT_EQ(stored[length], u'\0') << size;
  }
}

}  // namespace
}  // namespace pellam::chain
