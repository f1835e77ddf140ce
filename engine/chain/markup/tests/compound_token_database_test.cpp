/*
 * Pins how the compound token database files lists of part tokens and hands them back through an
 * out vector. Each test fills a database of its own, so serials used in several tests never meet.
 */
#include "engine/chain/markup/compound_token_database.h"

#include <gtest/gtest.h>

namespace pellam::chain {
namespace {

using token_type::kReference;
using token_type::kWord;

TEST(CompoundTokenDatabaseTest, OnlyTheSerialCounts) {
  CompoundTokenDatabase database;
  database.Add(MakeToken(kReference, 5), {MakeToken(kWord, 1), MakeToken(kWord, 2)});
  std::vector<Token> parts;
  // The list was added under kReference and is asked for under kPeriod; serial 5 alone has to
  // match.
  ASSERT_TRUE(database.GetParts(MakeToken(token_type::kPeriod, 5), parts));
  EXPECT_EQ(parts, (std::vector<Token>{MakeToken(kWord, 1), MakeToken(kWord, 2)}));
}

TEST(CompoundTokenDatabaseTest, FirstListOfASerialStays) {
  CompoundTokenDatabase database;
  database.Add(MakeToken(kReference, 7), {1});
  // A second Add for serial 7 neither replaces nor extends {1}; extending is what Append does.
  database.Add(MakeToken(kWord, 7), {2, 3});
  std::vector<Token> parts;
  ASSERT_TRUE(database.GetParts(MakeToken(kReference, 7), parts));
  EXPECT_EQ(parts, std::vector<Token>{1});
}

TEST(CompoundTokenDatabaseTest, GetPartsReplacesOrLeavesTheOutList) {
  CompoundTokenDatabase database;
  // An empty list is still an entry, so the lookup succeeds and clears the nines.
  database.Add(MakeToken(kReference, 1), {});
  std::vector<Token> parts = {9, 9};
  ASSERT_TRUE(database.GetParts(MakeToken(kReference, 1), parts));
  EXPECT_TRUE(parts.empty());

  parts = {9, 9};
  EXPECT_FALSE(database.GetParts(MakeToken(kReference, 2), parts));
  EXPECT_EQ(parts, (std::vector<Token>{9, 9}));
}

TEST(CompoundTokenDatabaseTest, AppendExtendsOrStartsAList) {
  CompoundTokenDatabase database;
  database.Add(MakeToken(kReference, 1), {10});
  database.Append(MakeToken(kReference, 1), 11);
  // Serial 2 has no list yet, so this call creates one.
  database.Append(MakeToken(kReference, 2), 20);
  std::vector<Token> parts;
  ASSERT_TRUE(database.GetParts(MakeToken(kReference, 1), parts));
  EXPECT_EQ(parts, (std::vector<Token>{10, 11}));
  ASSERT_TRUE(database.GetParts(MakeToken(kReference, 2), parts));
  EXPECT_EQ(parts, std::vector<Token>{20});
}

}  // namespace
}  // namespace pellam::chain
