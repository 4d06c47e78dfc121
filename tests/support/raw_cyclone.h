/* What the test peers written on Cyclone DDS's C API alone share: a check that
 * ends the program on a failed call, a stop flag that SIGTERM and SIGINT set,
 * a writer in a partition and the offer writer's QoS. Each program defines RAW_PROGRAM, its name in
 * error messages, before including this. */
#ifndef TESTS_SUPPORT_RAW_CYCLONE_H_
#define TESTS_SUPPORT_RAW_CYCLONE_H_

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include "dds/dds.h"

#ifndef RAW_PROGRAM
#error "define RAW_PROGRAM, the program's name, before including raw_cyclone.h"
#endif

static volatile sig_atomic_t rawStopRequested = 0;

static inline void RawRequestStop(int signal_number) {
  (void)signal_number;
  rawStopRequested = 1;
}

/* From now on SIGTERM and SIGINT set rawStopRequested, also when they were
 * ignored at start (as SIGINT is for a program a script starts in the
 * background): a test peer stops on either, withdrawing what it offered. */
static inline void RawStopOnSignals(void) {
  const int stops[] = {SIGTERM, SIGINT};
  for (size_t i = 0; i < sizeof stops / sizeof stops[0]; ++i) {
    struct sigaction stop = {0};
    stop.sa_handler = RawRequestStop;
    sigemptyset(&stop.sa_mask);
    sigaction(stops[i], &stop, NULL);
  }
}

/* Ends the program with status 1 when `rc` is a failure. */
static inline void RawCheck(dds_return_t rc, const char* what) {
  if (rc < 0) {
    fprintf(stderr, RAW_PROGRAM ": %s: %s\n", what, dds_strretcode(rc));
    exit(1);
  }
}

/* A writer of `topic` with `qos` in a publisher of the partition `partition`. */
static inline dds_entity_t RawPartitionWriter(dds_entity_t participant, dds_entity_t topic, const char* partition,
                                              const dds_qos_t* qos) {
  dds_qos_t* inPartition = dds_create_qos();
  dds_qset_partition1(inPartition, partition);
  const dds_entity_t publisher = dds_create_publisher(participant, inPartition, NULL);
  dds_delete_qos(inPartition);
  RawCheck(publisher, "create publisher");
  const dds_entity_t writer = dds_create_writer(publisher, topic, qos, NULL);
  RawCheck(writer, "create writer");
  return writer;
}

/* The QoS of an offer writer in the wire mapping: keyed by service and
 * instance, kept for late joiners, alive while the writer is (a 1 s lease),
 * withdrawn by unregistering it. The caller deletes it. */
static inline dds_qos_t* RawOfferWriterQos(void) {
  dds_qos_t* qos = dds_create_qos();
  dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
  dds_qset_durability(qos, DDS_DURABILITY_TRANSIENT_LOCAL);
  dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
  dds_qset_liveliness(qos, DDS_LIVELINESS_AUTOMATIC, DDS_SECS(1));
  dds_qset_writer_data_lifecycle(qos, false);
  return qos;
}

#endif /* TESTS_SUPPORT_RAW_CYCLONE_H_ */
