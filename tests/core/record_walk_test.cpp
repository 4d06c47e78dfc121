// Tests of the record walk: field order through enumerate, const records,
// the descent through nested records, arrays, lists and texts, and hooks that
// skip a descent.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "ara/core/record_walk.h"

namespace {

struct Inner {
  std::uint8_t code = 0;
  ara::core::String name;

  static bool IsPlane() { return false; }
  template <typename F>
  void enumerate(F& visit) {
    visit(code);
    visit(name);
  }
};

struct Outer {
  bool flag = false;
  ara::core::Array<Inner, 2> pair;
  ara::core::Vector<float> list;
  Inner single;
  double last = 0.0;

  static bool IsPlane() { return false; }
  template <typename F>
  void enumerate(F& visit) {
    visit(flag);
    visit(pair);
    visit(list);
    visit(single);
    visit(last);
  }
};

Outer Sample() {
  Outer record;
  record.flag = true;
  record.pair[0] = {1, "a"};
  record.pair[1] = {2, "b"};
  record.list = {0.5F, 1.5F};
  record.single = {3, "c"};
  record.last = 4.25;
  return record;
}

// Writes what the walk meets: scalars and texts, records in braces, arrays and
// lists in brackets.
struct Tracer : ara::core::record::Visitor {
  std::string out;
  bool constOnly = true;

  template <typename T>
  void Scalar(T& value) {
    constOnly = constOnly && std::is_const_v<T>;
    out += std::to_string(static_cast<double>(value)).substr(0, 4) + ",";
  }
  template <typename T>
  void Text(T& value) {
    constOnly = constOnly && std::is_const_v<T>;
    out += value + ",";
  }
  template <typename R, typename Descend>
  void Record(R&, Descend&& descend) {
    out += "{";
    descend();
    out += "}";
  }
  template <typename S, typename Descend>
  void Sequence(S&, Descend&& descend) {
    out += "[";
    descend();
    out += "]";
  }
};

// Adds one to every scalar and counts them.
struct Scalars : ara::core::record::Visitor {
  int count = 0;
  template <typename T>
  void Scalar(T& value) {
    value = static_cast<T>(value + 1);
    ++count;
  }
};

// Writes "list" in place of a list's elements.
struct NoLists : Tracer {
  template <typename T, typename Descend>
  void Sequence(ara::core::Vector<T>&, Descend&&) {
    out += "list,";
  }
  template <typename T, std::size_t N, typename Descend>
  void Sequence(ara::core::Array<T, N>& values, Descend&& descend) {
    Tracer::Sequence(values, descend);
  }
};

TEST(RecordWalkTest, WalkMeetsEveryValueDepthFirstInDeclaredOrder) {
  const Outer sut = Sample();
  Tracer tracer;

  ara::core::record::Walk(sut, tracer);

  EXPECT_EQ(tracer.out, "{1.00,[{1.00,a,}{2.00,b,}][0.50,1.50,]{3.00,c,}4.25,}");
  EXPECT_TRUE(tracer.constOnly);
}

TEST(RecordWalkTest, DefaultHooksDescendAndSkipTexts) {
  Outer sut = Sample();
  Scalars visitor;

  ara::core::record::Walk(sut, visitor);

  EXPECT_EQ(visitor.count, 7);  // flag, two codes, two list elements, one code, last
  EXPECT_EQ(sut.pair[1].code, 3);
  EXPECT_EQ(sut.list[1], 2.5F);
  EXPECT_EQ(sut.last, 5.25);
  EXPECT_EQ(sut.single.name, "c");
}

TEST(RecordWalkTest, AHookThatDoesNotDescendSkipsTheContent) {
  Outer sut = Sample();
  NoLists visitor;

  ara::core::record::Walk(sut, visitor);

  EXPECT_EQ(visitor.out, "{1.00,[{1.00,a,}{2.00,b,}]list,{3.00,c,}4.25,}");
}

TEST(RecordWalkTest, ForEachFieldGivesTheTopLevelFieldsReadOnlyForAConstRecord) {
  const Outer sut = Sample();
  int fields = 0;
  int constFields = 0;

  ara::core::record::ForEachField(sut, [&](auto& field) {
    ++fields;
    constFields += std::is_const_v<std::remove_reference_t<decltype(field)>> ? 1 : 0;
  });

  EXPECT_EQ(fields, 5);
  EXPECT_EQ(constFields, 5);
  static_assert(ara::core::record::IsRecord<Outer>::value && !ara::core::record::IsRecord<float>::value);
}

}  // namespace
