/* com_dds_typed_writer: a writer of the topic TOPIC in partition PARTITION on
 * Cyclone DDS's C API alone, announcing the type name comtest::Small, for the
 * test that type information decides which writers the "dds" binding's
 * readers match. With "own" it has comtest::Small's type information and
 * writes value 1; with "other" that of foreign::Renamed (comtest::Small's
 * layout under other member names) and writes value -1. Every 20 ms, with a
 * counter counting up from 1. (One process cannot hold both: Cyclone takes
 * two types of one name and one layout for the same.)
 *
 * Usage: com_dds_typed_writer DOMAIN_ID TOPIC PARTITION own|other
 * The Cyclone configuration comes from CYCLONEDDS_URI. Runs until it is killed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "dds/dds.h"
#include "dds_test_types.h"

#define RAW_PROGRAM "com_dds_typed_writer"
#include "raw_cyclone.h"

int main(int argc, char** argv) {
  if (argc != 5 || (strcmp(argv[4], "own") != 0 && strcmp(argv[4], "other") != 0)) {
    fprintf(stderr, "usage: com_dds_typed_writer DOMAIN_ID TOPIC PARTITION own|other\n");
    return 2;
  }
  const int own = strcmp(argv[4], "own") == 0;
  const dds_topic_descriptor_t renamed = foreign_Renamed_desc;
  const dds_topic_descriptor_t other = {renamed.m_size,       renamed.m_align,
                                        renamed.m_flagset,    renamed.m_nkeys,
                                        "comtest::Small",     renamed.m_keys,
                                        renamed.m_nops,       renamed.m_ops,
                                        renamed.m_meta,       renamed.type_information,
                                        renamed.type_mapping, renamed.restrict_data_representation};

  const dds_entity_t participant = dds_create_participant((dds_domainid_t)strtoul(argv[1], NULL, 10), NULL, NULL);
  RawCheck(participant, "create participant");
  const dds_entity_t topic = dds_create_topic(participant, own ? &comtest_Small_desc : &other, argv[2], NULL, NULL);
  RawCheck(topic, "create topic");
  dds_qos_t* qos = dds_create_qos();
  dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
  const dds_entity_t writer = RawPartitionWriter(participant, topic, argv[3], qos);
  dds_delete_qos(qos);

  const struct timespec period = {0, 20L * 1000L * 1000L};
  for (uint32_t counter = 1;; ++counter) {
    const comtest_Small sample = {own ? 1 : -1, counter};  // foreign_Renamed has the same layout
    RawCheck(dds_write(writer, &sample), "write");
    nanosleep(&period, NULL);
  }
}
