/* Replacements for Cyclone DDS 0.10.2's type-lookup service, through which another participant can end the
 * process or make it hold memory without bound. A file of its own beside cyclone_typeid_mend.c, which mends the
 * check of type information in discovery data: this one mends another path, with other functions.
 *
 * Why: when Cyclone meets an endpoint whose type information names a type it does not have, it asks every
 * participant for the type object (a request), and it builds a type from each type object that an answer (a
 * reply) carries if the object's hash equals an identifier it holds unresolved, whether it asked or not. It
 * builds it without checking the identifiers inside: an unknown kind ends the process with abort() (0x80 to 0xf0,
 * 0xf3 to 0xff), many others with a fault (0x30, for one). Its reader of both kinds of sample, which checks each
 * received sample before anything else reads it (dds_stream_normalize), descends once per identifier nested in a
 * plain collection, without limit: 20,000 nested sequences, 120 kB, overflow a thread's 8 MB stack. And it answers
 * a request with one type object for each identifier listed, repeats included, sent to every participant and kept
 * until each has acknowledged it: a request of 750 kB that lists one of our types 50,000 times made dpc_sm hold
 * 50 MB more, and requests of 300 kB kept it from hearing a new provider for more than 10 s.
 *
 * What the platform needs of it: nothing. Its peers are built from the same IDL, so their type identifiers are
 * ours and nothing is looked up. Only an endpoint with one of our type names but other type information needs its
 * type looked up before it can be matched (one built from an earlier IDL whose type Cyclone finds assignable to
 * ours); with this mend it stays unmatched. So the program takes no part:
 * - ddsi_tl_request_type sends no request and says so (false). Of its callers, matching ignores the answer and
 *   leaves such an endpoint unmatched, and waiting for a type to be resolved fails at once (only dds_find_topic,
 *   dds_create_topic_descriptor and dds_get_typeobj wait, and the platform calls none of them).
 * - ddsi_tl_handle_request answers nothing, and ddsi_tl_handle_reply takes nothing: their caller keeps and
 *   releases the sample.
 * - dds_stream_normalize refuses a request or reply that could nest deeper than MAX_NESTED_COLLECTIONS, before
 *   the library's own check reads it: Cyclone then drops it as a sample that does not decode, and logs that.
 *   Every other sample, and every type-lookup sample below the bound, goes to the library's own check unchanged.
 *
 * How: libddsc.so.0.10.2 exports these four functions and calls them through its PLT, so a definition in the
 * program takes the library's place (the program exports it; the build makes every program that links the
 * binding pull this file in). The library's own dds_stream_normalize is found once with dlsym(RTLD_NEXT). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* Cyclone's internal headers are not self-contained: this order compiles. */
#include "dds/ddsi/ddsi_xqos.h"
#include "dds/ddsi/ddsi_typelib.h"
#include "dds/ddsi/ddsi_typelookup.h"
#include "dds/ddsi/ddsi_serdata_default.h"
#include "dds/ddsi/ddsi_cdrstream.h"

/* How deep a type-lookup sample may nest. The library's check descends one level for each identifier inside a
 * plain collection (a sequence, array or map of an identifier), and each such identifier begins with the kind
 * byte of a plain collection at a place of its own in the sample: so a sample with at most this many such bytes
 * nests at most this deep, whatever else it holds; nothing else in these samples nests by what a sender chose.
 * A level takes some 600 bytes of stack there, so this bound takes about 150 kB. An honest sample holds few such
 * bytes: one in an answer's member header (its must-understand flag), and by chance about one in 40 bytes of a
 * hash; requests and answers for hundreds of types stay below the bound. */
#define MAX_NESTED_COLLECTIONS 256u

typedef bool (*Normalize)(void* data, uint32_t size, bool bswap, uint32_t xcdr_version,
                          const struct ddsi_sertype_default* type, bool just_key, uint32_t* actual_size);

static Normalize librarys_normalize;
static pthread_once_t librarys_normalize_found = PTHREAD_ONCE_INIT;

static void find_librarys_normalize(void) { librarys_normalize = (Normalize)dlsym(RTLD_NEXT, "dds_stream_normalize"); }

static bool is_type_lookup(const struct ddsi_sertype_default* type) {
  const char* name = type->c.type_name;
  return name != NULL &&
         (strcmp(name, "DDS::Builtin::TypeLookup_Request") == 0 || strcmp(name, "DDS::Builtin::TypeLookup_Reply") == 0);
}

/* Whether `size` bytes at `data` hold more kind bytes of a plain collection than MAX_NESTED_COLLECTIONS. */
static bool may_nest_too_deep(const unsigned char* data, uint32_t size) {
  uint32_t count = 0;
  for (uint32_t at = 0; at < size; ++at) {
    switch (data[at]) {
      case DDS_XTypes_TI_PLAIN_SEQUENCE_SMALL:
      case DDS_XTypes_TI_PLAIN_SEQUENCE_LARGE:
      case DDS_XTypes_TI_PLAIN_ARRAY_SMALL:
      case DDS_XTypes_TI_PLAIN_ARRAY_LARGE:
      case DDS_XTypes_TI_PLAIN_MAP_SMALL:
      case DDS_XTypes_TI_PLAIN_MAP_LARGE:
        if (++count > MAX_NESTED_COLLECTIONS) {
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

bool dds_stream_normalize(void* data, uint32_t size, bool bswap, uint32_t xcdr_version,
                          const struct ddsi_sertype_default* type, bool just_key, uint32_t* actual_size) {
  (void)pthread_once(&librarys_normalize_found, find_librarys_normalize);
  if (librarys_normalize == NULL || (is_type_lookup(type) && may_nest_too_deep(data, size))) {
    return false;
  }
  return librarys_normalize(data, size, bswap, xcdr_version, type, just_key, actual_size);
}

bool ddsi_tl_request_type(struct ddsi_domaingv* const gv, const ddsi_typeid_t* type_id, const ddsi_guid_t* proxypp_guid,
                          ddsi_type_include_deps_t deps) {
  (void)gv;
  (void)type_id;
  (void)proxypp_guid;
  (void)deps;
  return false;
}

void ddsi_tl_handle_request(struct ddsi_domaingv* gv, struct ddsi_serdata* sample_common) {
  (void)gv;
  (void)sample_common;
}

void ddsi_tl_handle_reply(struct ddsi_domaingv* gv, struct ddsi_serdata* sample_common) {
  (void)gv;
  (void)sample_common;
}
