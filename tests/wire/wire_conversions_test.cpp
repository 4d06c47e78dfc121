// The hand-written conversions of ara::com::dds, on C types written here the way idlc
// writes them (no generated record, no Cyclone): what a sample from another process may
// hold, lists lent and allocated, nested arrays, and releasing after a throw half-way.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ara/com/dds/wire_conversions.h"

namespace wire_conversions_test {

// idlc's sequence structs.
template <typename Element>
struct Sequence {
  std::uint32_t _maximum;
  std::uint32_t _length;
  Element* _buffer;
  bool _release;
};

// A record and its C struct, with conversions as generated code writes them: a text, a
// matrix, a list of scalars and a list of texts.
struct Item {
  std::string name;
  std::array<std::array<std::int32_t, 2>, 3> grid{};
  std::vector<std::int32_t> values;
  std::vector<std::string> tags;
  bool operator==(const Item& other) const {
    return name == other.name && grid == other.grid && values == other.values && tags == other.tags;
  }
};

struct ItemWire {
  char* name;
  std::int32_t grid[3][2];
  Sequence<std::int32_t> values;
  Sequence<char*> tags;
};

using ara::com::dds::FromWire;
using ara::com::dds::ReleaseWire;
using ara::com::dds::ToWire;

// An item named "throw" fails as an allocation would.
void ToWire(const Item& in, ItemWire& out) {
  if (in.name == "throw") {
    throw std::bad_alloc();
  }
  ToWire(in.name, out.name);
  ToWire(in.grid, out.grid);
  ToWire(in.values, out.values);
  ToWire(in.tags, out.tags);
}

void FromWire(const ItemWire& in, Item& out) {
  FromWire(in.name, out.name);
  FromWire(in.grid, out.grid);
  FromWire(in.values, out.values);
  FromWire(in.tags, out.tags);
}

void ReleaseWire(ItemWire& wire) {
  ReleaseWire(wire.values);
  ReleaseWire(wire.tags);
}

// A record holding records: a list and an array of them, and a list of booleans.
struct Group {
  std::vector<Item> items;
  std::array<Item, 2> pair;
  std::vector<bool> flags;
};

struct GroupWire {
  Sequence<ItemWire> items;
  ItemWire pair[2];
  Sequence<bool> flags;
};

void ToWire(const Group& in, GroupWire& out) {
  ToWire(in.items, out.items);
  ToWire(in.pair, out.pair);
  ToWire(in.flags, out.flags);
}

void FromWire(const GroupWire& in, Group& out) {
  FromWire(in.items, out.items);
  FromWire(in.pair, out.pair);
  FromWire(in.flags, out.flags);
}

void ReleaseWire(GroupWire& wire) {
  ReleaseWire(wire.items);
  ReleaseWire(wire.pair);
  ReleaseWire(wire.flags);
}

namespace {

// A stand-in for idlc's descriptor, which only Cyclone's headers define: the wire type
// keeps its address and nothing else.
alignas(8) const unsigned char kDescriptorStorage[64] = {};
const auto& kDescriptor = reinterpret_cast<const struct dds_topic_descriptor&>(kDescriptorStorage);

Item FilledItem(const std::string& name) {
  Item item;
  item.name = name;
  item.grid[0][1] = 1;
  item.grid[2][0] = 20;
  item.values = {3, -4, 5};
  item.tags = {"a", "", "long text beyond any small-string buffer"};
  return item;
}

TEST(WireConversions, TextsAreLentAndNullReadsAsEmpty) {
  const std::string text = "front radar";
  char* lent = nullptr;
  ToWire(text, lent);
  EXPECT_EQ(lent, text.c_str());

  struct Case {
    const char* wire;
    std::string expected;
  };
  for (const Case& c : {Case{nullptr, ""}, Case{"", ""}, Case{"text", "text"}}) {
    SCOPED_TRACE(c.expected);
    std::string sut = "stale";
    FromWire(c.wire, sut);
    EXPECT_EQ(sut, c.expected);
  }
}

TEST(WireConversions, ListsOfScalarsAreLentAndListsOfTextsAllocated) {
  const Item item = FilledItem("x");
  ItemWire sut{};

  ToWire(item, sut);

  EXPECT_EQ(sut.values._buffer, item.values.data());
  EXPECT_EQ(sut.values._length, 3U);
  EXPECT_FALSE(sut.values._release);
  ASSERT_NE(sut.tags._buffer, nullptr);
  ASSERT_EQ(sut.tags._length, 3U);
  EXPECT_EQ(sut.tags._buffer[2], item.tags[2].c_str());
  ReleaseWire(sut);
  EXPECT_EQ(sut.values._buffer, nullptr);
  EXPECT_EQ(sut.tags._buffer, nullptr);
  EXPECT_EQ(sut.tags._length, 0U);
  EXPECT_EQ(item.values, (std::vector<std::int32_t>{3, -4, 5}));
}

TEST(WireConversions, NestedArraysAndListsOfRecordsComeBackEqual) {
  Group group;
  group.items = {FilledItem("first"), Item{}, FilledItem("third")};
  group.pair = {FilledItem("left"), FilledItem("right")};
  group.flags = {true, false, true};
  GroupWire wire{};

  ToWire(group, wire);
  EXPECT_EQ(wire.items._buffer[2].grid[2][0], 20);
  EXPECT_EQ(wire.pair[1].grid[0][1], 1);
  EXPECT_EQ(wire.pair[1].grid[1][0], 0);
  Group sut;
  FromWire(wire, sut);
  ReleaseWire(wire);

  EXPECT_EQ(sut.items, group.items);
  EXPECT_EQ(sut.pair, group.pair);
  EXPECT_EQ(sut.flags, group.flags);
  EXPECT_EQ(wire.items._buffer, nullptr);
}

// Another process decides _length; only _maximum elements were allocated.
TEST(WireConversions, ListLongerThanItsBufferIsReadOnlyAsFarAsTheBuffer) {
  std::int32_t values[2] = {8, 9};
  bool flags[2] = {true, false};
  char first[] = "p";
  char second[] = "q";
  char* texts[2] = {first, second};
  ItemWire item{};
  item.values = {2U, 1000U, values, false};
  item.tags = {2U, 1000U, texts, false};
  GroupWire group{};
  group.flags = {2U, 1000U, flags, false};

  Item item_back;
  FromWire(item, item_back);
  Group group_back;
  FromWire(group, group_back);

  EXPECT_EQ(item_back.values, (std::vector<std::int32_t>{8, 9}));
  EXPECT_EQ(item_back.tags, (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(group_back.flags, (std::vector<bool>{true, false}));
}

TEST(WireConversions, ListWithoutBufferIsEmptyWhateverItsLength) {
  GroupWire sut{};
  sut.items = {5U, 5U, nullptr, false};
  sut.flags = {5U, 5U, nullptr, false};

  Group back;
  back.items.resize(1);
  FromWire(sut, back);

  EXPECT_TRUE(back.items.empty());
  EXPECT_TRUE(back.flags.empty());
}

TEST(WireConversions, BooleanByteOtherThanZeroOrOneReadsAsTrue) {
  const unsigned char two = 2U;
  bool wire[3] = {};
  std::memcpy(&wire[1], &two, 1);
  GroupWire group{};
  group.flags = {3U, 3U, wire, false};

  bool single = false;
  FromWire(wire[1], single);
  Group back;
  FromWire(group, back);

  EXPECT_TRUE(single);
  EXPECT_EQ(back.flags, (std::vector<bool>{false, true, false}));
}

// The length is set before the elements are filled, so releasing after the throw frees
// the elements filled before it (the sanitizer build checks that nothing leaks).
TEST(WireConversions, ReleaseAfterAThrowHalfWayFreesWhatWasAllocated) {
  Group group;
  group.items = {FilledItem("first"), FilledItem("second"), FilledItem("throw"), FilledItem("fourth")};
  GroupWire sut{};

  EXPECT_THROW(ToWire(group, sut), std::bad_alloc);
  ASSERT_EQ(sut.items._length, 4U);
  EXPECT_NE(sut.items._buffer[1].tags._buffer, nullptr);
  EXPECT_EQ(sut.items._buffer[3].tags._buffer, nullptr);
  ReleaseWire(sut);

  EXPECT_EQ(sut.items._buffer, nullptr);
  EXPECT_EQ(sut.items._length, 0U);
}

TEST(WireConversions, WireTypeConvertsThroughTheRecordsOwnConversions) {
  const ara::com::dds::WireType sut = ara::com::dds::MakeWireType<Item, ItemWire>(kDescriptor);
  const Item item = FilledItem("typed");
  ItemWire wire{};

  sut.toWire(&item, &wire);
  const auto back = sut.fromWire(&wire);
  sut.releaseWire(&wire);

  EXPECT_EQ(sut.descriptor, &kDescriptor);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(*static_cast<const Item*>(back.get()), item);
  EXPECT_EQ(wire.tags._buffer, nullptr);
}

}  // namespace
}  // namespace wire_conversions_test
