/* A replacement for Cyclone DDS 0.10.2's ddsi_typeid_is_fully_descriptive, which ends the process when
 * another participant announces an endpoint whose type information holds a type identifier of a kind
 * the library does not know.
 *
 * Why: Cyclone DDS 0.10.2 (the version Debian 12 packages; the build includes this file with that
 * version only) checks the type information of every endpoint it discovers, in ddsi_plist_init_frommsg,
 * through ddsi_typeinfo_valid and ddsi_typeid_is_fully_descriptive. The last computes the identifier's
 * kind in a static function that calls abort() on any kind byte it does not know (0xff where 0xf2
 * belongs is enough): one discovery datagram from any sender the process accepts ends it. Cyclone 11.0
 * returns "invalid" there instead; 0.10.2 to 0.10.5 abort.
 *
 * How: libddsc.so.0.10.2 exports ddsi_typeid_is_fully_descriptive and calls it through its PLT, so a
 * definition in the program takes the library's place (the program exports it; the build makes every
 * program that links the binding pull this file in). It answers as 0.10.2 does for every identifier that
 * 0.10.2 classifies without aborting: the hash kinds are not fully descriptive, every kind below the plain
 * collections is, and a plain sequence, array or map takes its kind from its element (a small map from
 * its key first; 0.10.2 never looks at a large map's key). Everything 0.10.2 would abort on is answered
 * "fully descriptive": an unknown kind (a strongly connected component included) at any depth, a missing
 * element or key identifier, nesting deeper than any declared type has. ddsi_typeinfo_valid holds type
 * information with a fully descriptive identifier invalid, so Cyclone drops the announcement with a
 * warning instead of aborting, and nothing after the check ever sees the identifier.
 *
 * Why this function alone suffices: its one caller, ddsi_typeinfo_valid, is where received type
 * information is checked before Cyclone stores or uses any of it (the other caller of that check is
 * dds_find_topic, with a program's own type information). Besides this function, 0.10.2 computes kinds
 * (and aborts) only as it makes a type from an identifier (ddsi_xt_type_init_impl, static, not
 * replaceable): from the checked type information, that is each top-level identifier and, through the
 * dependencies it registers, every element and key inside it. So this check walks all of them, and also
 * refuses an unknown kind where 0.10.2's own walk would not look (a small map's element behind a hash
 * key, a large map's key): those 0.10.2 reaches right after the check and aborts there. Identifiers
 * inside type objects (type lookup replies) would reach that code without this check: the program takes
 * no part in type lookups (cyclone_type_lookup_mend.c), so none does. */
#include <stddef.h>

/* Cyclone's internal headers are not self-contained: this order compiles. */
#include "dds/ddsi/ddsi_xqos.h"
#include "dds/ddsi/ddsi_typelib.h"
#include "dds/ddsi/ddsi_typewrap.h"
#include "dds/ddsi/ddsi_xt_impl.h"

/* The most identifiers one inside another below a top-level one: each plain collection adds a level
 * (sequence<sequence<long>> has two below it). No declared type comes near it, and it bounds the
 * recursion on what a sender chose. */
#define MAX_NESTING 32u

static bool kind_of(const struct DDS_XTypes_TypeIdentifier* id, unsigned depth, ddsi_typeid_kind_t* kind);

/* What a plain collection's key counts for: a sequence or array has none; 0.10.2 takes a small map's
 * kind from its key first and never looks at a large map's key (which the library still reaches later). */
enum key_role { NO_KEY, KEY_FIRST, KEY_CHECKED_ONLY };

/* The kind of a plain collection: that of its key when the key counts and is not fully descriptive, else
 * that of its element; a hash there makes it a plain collection of that hash. False when the element or
 * the key cannot be classified. */
static bool collection_kind(const struct DDS_XTypes_TypeIdentifier* element,
                            const struct DDS_XTypes_TypeIdentifier* key, enum key_role role, unsigned depth,
                            ddsi_typeid_kind_t* kind) {
  ddsi_typeid_kind_t element_kind;
  ddsi_typeid_kind_t key_kind = DDSI_TYPEID_KIND_FULLY_DESCRIPTIVE;
  if (!kind_of(element, depth + 1, &element_kind) || (role != NO_KEY && !kind_of(key, depth + 1, &key_kind))) {
    return false;
  }
  const ddsi_typeid_kind_t inner =
      (role == KEY_FIRST && key_kind != DDSI_TYPEID_KIND_FULLY_DESCRIPTIVE) ? key_kind : element_kind;
  switch (inner) {
    case DDSI_TYPEID_KIND_MINIMAL:
      *kind = DDSI_TYPEID_KIND_PLAIN_COLLECTION_MINIMAL;
      break;
    case DDSI_TYPEID_KIND_COMPLETE:
      *kind = DDSI_TYPEID_KIND_PLAIN_COLLECTION_COMPLETE;
      break;
    default:
      *kind = inner;
      break;
  }
  return true;
}

/* The kind of `id`, `depth` levels below a top-level identifier, as 0.10.2 computes it; false where 0.10.2
 * would abort on it (now or as it makes the type) or follow a null pointer, and deeper than MAX_NESTING. */
static bool kind_of(const struct DDS_XTypes_TypeIdentifier* id, unsigned depth, ddsi_typeid_kind_t* kind) {
  if (id == NULL || depth > MAX_NESTING) {
    return false;
  }
  switch (id->_d) {
    case DDS_XTypes_EK_MINIMAL:
      *kind = DDSI_TYPEID_KIND_MINIMAL;
      return true;
    case DDS_XTypes_EK_COMPLETE:
      *kind = DDSI_TYPEID_KIND_COMPLETE;
      return true;
    case DDS_XTypes_TI_PLAIN_SEQUENCE_SMALL:
      return collection_kind(id->_u.seq_sdefn.element_identifier, NULL, NO_KEY, depth, kind);
    case DDS_XTypes_TI_PLAIN_SEQUENCE_LARGE:
      return collection_kind(id->_u.seq_ldefn.element_identifier, NULL, NO_KEY, depth, kind);
    case DDS_XTypes_TI_PLAIN_ARRAY_SMALL:
      return collection_kind(id->_u.array_sdefn.element_identifier, NULL, NO_KEY, depth, kind);
    case DDS_XTypes_TI_PLAIN_ARRAY_LARGE:
      return collection_kind(id->_u.array_ldefn.element_identifier, NULL, NO_KEY, depth, kind);
    case DDS_XTypes_TI_PLAIN_MAP_SMALL:
      return collection_kind(id->_u.map_sdefn.element_identifier, id->_u.map_sdefn.key_identifier, KEY_FIRST, depth,
                             kind);
    case DDS_XTypes_TI_PLAIN_MAP_LARGE:
      return collection_kind(id->_u.map_ldefn.element_identifier, id->_u.map_ldefn.key_identifier, KEY_CHECKED_ONLY,
                             depth, kind);
    default:
      if (id->_d < DDS_XTypes_TI_PLAIN_SEQUENCE_SMALL) {
        *kind = DDSI_TYPEID_KIND_FULLY_DESCRIPTIVE;
        return true;
      }
      return false;
  }
}

bool ddsi_typeid_is_fully_descriptive(const ddsi_typeid_t* type_id) {
  ddsi_typeid_kind_t kind;
  return type_id != NULL && (!kind_of(&type_id->x, 0, &kind) || kind == DDSI_TYPEID_KIND_FULLY_DESCRIPTIVE);
}
