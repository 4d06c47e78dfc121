/* com_dds_raw_writer: a writer of comtest::WithList on Cyclone DDS's C API
 * alone, for the tests of what the "dds" binding does with over-size samples.
 * Once a reader has matched, it writes every 20 ms a small sample (kind 2, one
 * item whose counter counts up from 1) and every fifth time before it an
 * over-size one (kind 1, BIG_ITEMS items), printing "matched" once and "big"
 * after each over-size one.
 *
 * Usage: com_dds_raw_writer DOMAIN_ID TOPIC PARTITION BIG_ITEMS
 * The Cyclone configuration comes from CYCLONEDDS_URI (it must allow the
 * over-size samples). Runs until it is killed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "dds/dds.h"
#include "dds_test_types.h"

#define RAW_PROGRAM "com_dds_raw_writer"
#include "raw_cyclone.h"

static void Pause(long milliseconds) {
  const struct timespec period = {0, milliseconds * 1000L * 1000L};
  nanosleep(&period, NULL);
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: com_dds_raw_writer DOMAIN_ID TOPIC PARTITION BIG_ITEMS\n");
    return 2;
  }
  const dds_entity_t participant = dds_create_participant((dds_domainid_t)strtoul(argv[1], NULL, 10), NULL, NULL);
  RawCheck(participant, "create participant");
  const dds_entity_t topic = dds_create_topic(participant, &comtest_WithList_desc, argv[2], NULL, NULL);
  RawCheck(topic, "create topic");
  dds_qos_t* qos = dds_create_qos();
  dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
  dds_qset_durability(qos, DDS_DURABILITY_VOLATILE);
  dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 16);
  const dds_entity_t writer = RawPartitionWriter(participant, topic, argv[3], qos);
  dds_delete_qos(qos);

  dds_publication_matched_status_t matched;
  memset(&matched, 0, sizeof matched);
  while (matched.current_count == 0) {
    RawCheck(dds_get_publication_matched_status(writer, &matched), "matched status");
    Pause(10);
  }
  printf("matched\n");
  fflush(stdout);

  const uint32_t bigItems = (uint32_t)strtoul(argv[4], NULL, 10);
  comtest_Small* items = calloc(bigItems > 0 ? bigItems : 1, sizeof *items);
  comtest_WithList big = {1, {bigItems, bigItems, items, false}, 0.0};
  comtest_Small one = {0, 0};
  comtest_WithList small = {2, {1, 1, &one, false}, 0.0};
  for (uint32_t counter = 1;; ++counter) {
    if (counter % 5 == 0) {
      RawCheck(dds_write(writer, &big), "write big");
      printf("big\n");
      fflush(stdout);
    }
    one.counter = counter;
    RawCheck(dds_write(writer, &small), "write small");
    Pause(20);
  }
}
