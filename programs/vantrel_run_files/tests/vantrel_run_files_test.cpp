#include <gtest/gtest.h>
TEST(VantrelRunFiles, Placeholder) {}
