// The "dds" binding's replacement for Cyclone DDS 0.10.2's
// ddsi_typeid_is_fully_descriptive (platform/com/dds/src/cyclone_typeid_mend.c):
// its answer for type identifiers of every shape, compared with the library's
// own where the library answers without aborting; that it is the definition
// the library calls; and the library's check of type information through it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Cyclone's internal headers are not self-contained: this order compiles.
#include "dds/dds.h"
#include "dds/ddsi/ddsi_xqos.h"
#include "dds/ddsi/ddsi_typelib.h"
#include "dds/ddsi/ddsi_typewrap.h"
#include "dds/ddsi/ddsi_xt_impl.h"

namespace {

using Identifier = DDS_XTypes_TypeIdentifier;
using Check = bool (*)(const ddsi_typeid_t*);

constexpr std::uint8_t kUndefinedKind = 0xff;

// Type identifiers that live as long as the object; each refers to others by address.
class Identifiers {
 public:
  const Identifier* Kind(std::uint8_t kind) {
    Identifier& id = New();
    id._d = kind;
    return &id;
  }
  const Identifier* Sequence(const Identifier* element, bool large = false) {
    Identifier& id = New();
    id._d = large ? DDS_XTypes_TI_PLAIN_SEQUENCE_LARGE : DDS_XTypes_TI_PLAIN_SEQUENCE_SMALL;
    (large ? id._u.seq_ldefn.element_identifier : id._u.seq_sdefn.element_identifier) =
        const_cast<Identifier*>(element);
    return &id;
  }
  const Identifier* Array(const Identifier* element, bool large = false) {
    Identifier& id = New();
    id._d = large ? DDS_XTypes_TI_PLAIN_ARRAY_LARGE : DDS_XTypes_TI_PLAIN_ARRAY_SMALL;
    (large ? id._u.array_ldefn.element_identifier : id._u.array_sdefn.element_identifier) =
        const_cast<Identifier*>(element);
    return &id;
  }
  const Identifier* Map(const Identifier* key, const Identifier* element, bool large = false) {
    Identifier& id = New();
    id._d = large ? DDS_XTypes_TI_PLAIN_MAP_LARGE : DDS_XTypes_TI_PLAIN_MAP_SMALL;
    if (large) {
      id._u.map_ldefn.key_identifier = const_cast<Identifier*>(key);
      id._u.map_ldefn.element_identifier = const_cast<Identifier*>(element);
    } else {
      id._u.map_sdefn.key_identifier = const_cast<Identifier*>(key);
      id._u.map_sdefn.element_identifier = const_cast<Identifier*>(element);
    }
    return &id;
  }
  // `levels` plain sequences, each the element of the one around it, around `innermost`.
  const Identifier* Nested(int levels, const Identifier* innermost) {
    const Identifier* id = innermost;
    for (int level = 0; level < levels; ++level) {
      id = Sequence(id);
    }
    return id;
  }

 private:
  Identifier& New() { return ids_.emplace_back(Identifier{}); }
  std::deque<Identifier> ids_;
};

const ddsi_typeid_t* AsTypeId(const Identifier* id) { return reinterpret_cast<const ddsi_typeid_t*>(id); }

// libddsc's own definition, which the program's replaces for every caller.
Check LibrarysOwn() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&dds_create_participant), &info) == 0 || info.dli_fname == nullptr) {
    return nullptr;
  }
  void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  return library == nullptr ? nullptr : reinterpret_cast<Check>(dlsym(library, "ddsi_typeid_is_fully_descriptive"));
}

TEST(CycloneTypeIdMend, IsTheDefinitionTheLibraryCalls) {
  const Check own = LibrarysOwn();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, &ddsi_typeid_is_fully_descriptive) << "the program does not define it";
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "ddsi_typeid_is_fully_descriptive"),
            reinterpret_cast<void*>(&ddsi_typeid_is_fully_descriptive))
      << "the program does not export it, so the library binds to its own";
}

TEST(CycloneTypeIdMend, AnswersAsTheLibraryDoesAndRefusesWhatTheLibraryAbortsOn) {
  Identifiers ids;
  const Identifier* minimal = ids.Kind(DDS_XTypes_EK_MINIMAL);
  const Identifier* complete = ids.Kind(DDS_XTypes_EK_COMPLETE);
  const Identifier* int32 = ids.Kind(DDS_XTypes_TK_INT32);
  const Identifier* undefined = ids.Kind(kUndefinedKind);
  struct Case {
    std::string name;
    const Identifier* id;
    bool fullyDescriptive;
    // Whether 0.10.2's own function answers (rather than aborts or crashes) and
    // the library goes on without aborting.
    bool libraryAnswers;
  };
  const std::vector<Case> cases = {
      {"minimal hash", minimal, false, true},
      {"complete hash", complete, false, true},
      {"no type", ids.Kind(DDS_XTypes_TK_NONE), true, true},
      {"primitive", int32, true, true},
      {"small string", ids.Kind(DDS_XTypes_TI_STRING8_SMALL), true, true},
      {"sequence of a minimal hash", ids.Sequence(minimal), false, true},
      {"large sequence of a complete hash", ids.Sequence(complete, true), false, true},
      {"sequence of a primitive", ids.Sequence(int32), true, true},
      {"array of a minimal hash", ids.Array(minimal), false, true},
      {"large array of a primitive", ids.Array(int32, true), true, true},
      {"map of a primitive to a complete hash", ids.Map(int32, complete), false, true},
      {"map of a minimal hash to a primitive", ids.Map(minimal, int32), false, true},
      // 0.10.2 looks only at a large map's element.
      {"large map of a minimal hash to a primitive", ids.Map(minimal, int32, true), true, true},
      {"large map of a primitive to a minimal hash", ids.Map(int32, minimal, true), false, true},
      {"sequence of sequences of a minimal hash", ids.Nested(32, minimal), false, true},
      {"undefined kind", undefined, true, false},
      {"strongly connected component", ids.Kind(DDS_XTypes_TI_STRONGLY_CONNECTED_COMPONENT), true, false},
      {"sequence of an undefined kind", ids.Sequence(undefined), true, false},
      {"large array of an undefined kind", ids.Array(undefined, true), true, false},
      {"map of an undefined kind", ids.Map(undefined, minimal), true, false},
      {"sequence without element", ids.Sequence(nullptr), true, false},
      {"map without key", ids.Map(nullptr, minimal), true, false},
      // 0.10.2 answers for these, then aborts as it registers the element or key.
      {"map of a minimal hash to an undefined kind", ids.Map(minimal, undefined), true, false},
      {"large map of an undefined kind to a minimal hash", ids.Map(undefined, minimal, true), true, false},
      // Deeper than any declared type; no recursion as deep as a sender makes it.
      {"33 sequences around a minimal hash", ids.Nested(33, minimal), true, false},
      {"100000 sequences around a minimal hash", ids.Nested(100000, minimal), true, false},
  };
  const Check own = LibrarysOwn();
  ASSERT_NE(own, nullptr);

  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);

    EXPECT_EQ(ddsi_typeid_is_fully_descriptive(AsTypeId(each.id)), each.fullyDescriptive);
    if (each.libraryAnswers) {
      EXPECT_EQ(own(AsTypeId(each.id)), each.fullyDescriptive) << "0.10.2's own answer differs";
    }
  }
  EXPECT_FALSE(ddsi_typeid_is_fully_descriptive(nullptr));
}

// Type information with the given top-level identifiers and no dependencies.
ddsi_typeinfo_t TypeInformation(const Identifier* minimal, const Identifier* complete) {
  ddsi_typeinfo_t info{};
  info.x.minimal.typeid_with_size.type_id = *minimal;
  info.x.minimal.typeid_with_size.typeobject_serialized_size = 100;
  info.x.complete.typeid_with_size.type_id = *complete;
  info.x.complete.typeid_with_size.typeobject_serialized_size = 200;
  return info;
}

TEST(CycloneTypeIdMend, TheLibraryRefusesTypeInformationOfAnUndefinedKindInsteadOfAborting) {
  Identifiers ids;
  const Identifier* minimal = ids.Kind(DDS_XTypes_EK_MINIMAL);
  const Identifier* complete = ids.Kind(DDS_XTypes_EK_COMPLETE);
  const Identifier* undefined = ids.Kind(kUndefinedKind);
  const ddsi_typeinfo_t good = TypeInformation(minimal, complete);
  const ddsi_typeinfo_t bad = TypeInformation(minimal, undefined);
  const ddsi_typeinfo_t badInside = TypeInformation(ids.Sequence(undefined), complete);

  EXPECT_TRUE(ddsi_typeinfo_valid(&good));
  EXPECT_FALSE(ddsi_typeinfo_valid(&bad));
  EXPECT_FALSE(ddsi_typeinfo_valid(&badInside));
}

}  // namespace
