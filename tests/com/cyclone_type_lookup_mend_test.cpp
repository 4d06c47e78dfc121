// The "dds" binding's replacements for Cyclone DDS 0.10.2's type-lookup
// service (platform/com/dds/src/cyclone_type_lookup_mend.c): that they are the
// definitions the library calls; that the program asks for no type; and that
// Cyclone's check of each received sample refuses a type-lookup request or
// answer that could nest deeper than the bound before reading it, and checks
// every other sample as the library does.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Cyclone's internal headers are not self-contained: this order compiles.
#include "dds/dds.h"
#include "dds/ddsi/ddsi_xqos.h"
#include "dds/ddsi/ddsi_typelib.h"
#include "dds/ddsi/ddsi_typewrap.h"
#include "dds/ddsi/ddsi_xt_impl.h"
#include "dds/ddsi/ddsi_typelookup.h"
#include "dds/ddsi/ddsi_serdata_default.h"
#include "dds/ddsi/ddsi_cdrstream.h"

namespace {

using Identifier = DDS_XTypes_TypeIdentifier;

// How deep the mend lets a type-lookup sample nest (MAX_NESTED_COLLECTIONS).
constexpr int kBound = 256;

// libddsc's own definition of `name`, which the program's replaces for every caller.
void* LibrarysOwn(const char* name) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&dds_create_participant), &info) == 0 || info.dli_fname == nullptr) {
    return nullptr;
  }
  void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  return library == nullptr ? nullptr : dlsym(library, name);
}

// Runs `work` on a thread with a stack of 256 MiB: the library recurses once
// per nested identifier as it writes one.
void OnLargeStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_t thread;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, std::size_t{256} << 20), 0);
  const auto run = +[](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Type identifiers that live as long as the object; each refers to the next by address.
class Identifiers {
 public:
  // `levels` plain sequences, each the element of the one around it, around a primitive.
  Identifier* Nested(int levels) {
    Identifier* id = &ids_.emplace_back(Identifier{});
    id->_d = DDS_XTypes_TK_UINT32;
    for (int level = 0; level < levels; ++level) {
      Identifier* around = &ids_.emplace_back(Identifier{});
      around->_d = DDS_XTypes_TI_PLAIN_SEQUENCE_SMALL;
      around->_u.seq_sdefn.header.equiv_kind = DDS_XTypes_EK_BOTH;
      around->_u.seq_sdefn.bound = 1;
      around->_u.seq_sdefn.element_identifier = id;
      id = around;
    }
    return id;
  }

 private:
  std::deque<Identifier> ids_;
};

// `sample` of `descriptor`'s type as Cyclone writes it (XCDR2, little endian).
std::vector<unsigned char> Serialized(const void* sample, const dds_topic_descriptor_t& descriptor) {
  std::vector<unsigned char> bytes;
  OnLargeStack([&] {
    dds_ostream_t stream{nullptr, 0, 0, CDR_ENC_VERSION_2};
    dds_stream_write_with_byte_order(&stream, static_cast<const char*>(sample), descriptor.m_ops, DDSRT_BOSEL_LE);
    bytes.assign(stream.m_buffer, stream.m_buffer + stream.m_index);
    dds_ostream_fini(&stream);
  });
  return bytes;
}

// A request for the types of `ids`.
std::vector<unsigned char> Request(std::vector<Identifier> ids) {
  DDS_Builtin_TypeLookup_Request request{};
  request.data._d = DDS_Builtin_TypeLookup_getTypes_HashId;
  request.data._u.getTypes.type_ids._length = static_cast<std::uint32_t>(ids.size());
  request.data._u.getTypes.type_ids._maximum = static_cast<std::uint32_t>(ids.size());
  request.data._u.getTypes.type_ids._buffer = ids.data();
  return Serialized(&request, DDS_Builtin_TypeLookup_Request_desc);
}

// An answer that gives for `id` a type object of no kind.
std::vector<unsigned char> Reply(const Identifier& id) {
  DDS_XTypes_TypeIdentifierTypeObjectPair pair{};
  pair.type_identifier = id;
  DDS_Builtin_TypeLookup_Reply reply{};
  reply.return_data._d = DDS_Builtin_TypeLookup_getTypes_HashId;
  reply.return_data._u.getType._d = DDS_RETCODE_OK;
  reply.return_data._u.getType._u.result.types._length = 1;
  reply.return_data._u.getType._u.result.types._maximum = 1;
  reply.return_data._u.getType._u.result.types._buffer = &pair;
  return Serialized(&reply, DDS_Builtin_TypeLookup_Reply_desc);
}

// `bytes` without their last four.
std::vector<unsigned char> CutShort(std::vector<unsigned char> bytes) {
  bytes.resize(bytes.size() - 4);
  return bytes;
}

// What Cyclone's check reads of the sertype that Cyclone makes for `descriptor`'s type under `name`.
class Sertype {
 public:
  Sertype(const dds_topic_descriptor_t& descriptor, std::string name) : name_(std::move(name)) {
    sertype_.c.type_name = name_.data();
    sertype_.type.size = descriptor.m_size;
    sertype_.type.align = descriptor.m_align;
    sertype_.type.flagset = descriptor.m_flagset;
    sertype_.type.ops.nops = descriptor.m_nops;
    sertype_.type.ops.ops = const_cast<std::uint32_t*>(descriptor.m_ops);
  }
  const ddsi_sertype_default* Get() const { return &sertype_; }

 private:
  std::string name_;
  ddsi_sertype_default sertype_{};
};

// Whether Cyclone's check takes `bytes` as a sample of `type`, having read them all.
bool Taken(std::vector<unsigned char> bytes, const Sertype& type) {
  std::uint32_t read = 0;
  const auto size = static_cast<std::uint32_t>(bytes.size());
  return dds_stream_normalize(bytes.data(), size, false, CDR_ENC_VERSION_2, type.Get(), false, &read) && read == size;
}

TEST(CycloneTypeLookupMend, ItsDefinitionsAreTheOnesTheLibraryCalls) {
  const std::pair<const char*, void*> replaced[] = {
      {"dds_stream_normalize", reinterpret_cast<void*>(&dds_stream_normalize)},
      {"ddsi_tl_request_type", reinterpret_cast<void*>(&ddsi_tl_request_type)},
      {"ddsi_tl_handle_request", reinterpret_cast<void*>(&ddsi_tl_handle_request)},
      {"ddsi_tl_handle_reply", reinterpret_cast<void*>(&ddsi_tl_handle_reply)},
  };
  for (const auto& [name, programs] : replaced) {
    SCOPED_TRACE(name);
    void* const own = LibrarysOwn(name);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, programs) << "the program does not define it";
    EXPECT_EQ(dlsym(RTLD_DEFAULT, name), programs) << "the program does not export it, so the library binds to its own";
  }
}

TEST(CycloneTypeLookupMend, AsksForNoType) {
  Identifier minimal{};
  minimal._d = DDS_XTypes_EK_MINIMAL;
  EXPECT_FALSE(
      ddsi_tl_request_type(nullptr, reinterpret_cast<const ddsi_typeid_t*>(&minimal), nullptr, DDSI_TYPE_INCLUDE_DEPS));
}

TEST(CycloneTypeLookupMend, RefusesTypeLookupSamplesThatCouldNestTooDeepAndChecksTheRestAsTheLibraryDoes) {
  Identifiers ids;
  Identifier minimal{};
  minimal._d = DDS_XTypes_EK_MINIMAL;
  for (std::uint8_t i = 0; i < sizeof minimal._u.equivalence_hash; ++i) {
    minimal._u.equivalence_hash[i] = i;
  }
  const Sertype request(DDS_Builtin_TypeLookup_Request_desc, "DDS::Builtin::TypeLookup_Request");
  const Sertype reply(DDS_Builtin_TypeLookup_Reply_desc, "DDS::Builtin::TypeLookup_Reply");
  // The identifier's own type, which does not come in type lookups.
  const Sertype identifier(DDS_XTypes_TypeIdentifier_desc, "DDS::XTypes::TypeIdentifier");
  struct Case {
    std::string name;
    std::vector<unsigned char> bytes;
    const Sertype* type;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"request for a type", Request({minimal, minimal}), &request, true},
      {"request nested as deep as the bound", Request({*ids.Nested(kBound)}), &request, true},
      {"request nested deeper", Request({*ids.Nested(kBound + 1)}), &request, false},
      {"request nested 50000 deep", Request({*ids.Nested(50000)}), &request, false},
      {"request whose nesting adds up past the bound", Request({*ids.Nested(kBound / 2), *ids.Nested(kBound / 2 + 1)}),
       &request, false},
      // An answer's member header holds one such byte (its must-understand flag).
      {"answer for a type", Reply(minimal), &reply, true},
      {"answer nested as deep as the bound allows", Reply(*ids.Nested(kBound - 1)), &reply, true},
      {"answer nested deeper", Reply(*ids.Nested(kBound)), &reply, false},
      {"answer nested 50000 deep", Reply(*ids.Nested(50000)), &reply, false},
      {"another type nested deeper than the bound", Serialized(ids.Nested(kBound + 1), DDS_XTypes_TypeIdentifier_desc),
       &identifier, true},
      {"a request cut short", CutShort(Request({minimal})), &request, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Taken(c.bytes, *c.type), c.taken);
  }
}

}  // namespace
