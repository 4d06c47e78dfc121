/* dpc_raw_offer_writer: a peer on Cyclone DDS's C API alone that sends offers
 * the "dds" binding must refuse or bound, for the tests of what such offers
 * cost. It writes on "/ara/com/Offer" under the offer type's name, without
 * type information (raw_offers.idl), in argument order:
 *   --long COUNT BYTES  COUNT offers whose instance identifiers are BYTES
 *                       long (distinct: a number, then "x"s);
 *   --services COUNT    COUNT offers of instance "1", each of a service of
 *                       its own (SERVICE, "/" and a number);
 *   --nul C             an offer whose instance identifier is the character
 *                       C, a NUL byte and "x";
 *   --plain TEXT        an offer of the instance TEXT.
 * It prints "written" after each offer (a flood of long ones takes a while:
 * a test sees it going on). Then it waits until every matched reader has
 * acknowledged them, prints "offered", and runs until SIGTERM or SIGINT, on
 * which it withdraws its offers (unregisters them) in the same order and ends.
 * Killed, its offers lapse with its liveliness, 5 s later.
 *
 * Usage: dpc_raw_offer_writer DOMAIN_ID SERVICE OFFER...
 * The Cyclone configuration comes from CYCLONEDDS_URI. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "dds/dds.h"
#include "raw_offers.h"

#define RAW_PROGRAM "dpc_raw_offer_writer"
#include "raw_cyclone.h"

#define OFFER_TYPE_NAME "ara::com::dds::Offer"

static void Usage(void) {
  fprintf(stderr,
          "usage: dpc_raw_offer_writer DOMAIN_ID SERVICE {--long COUNT BYTES | --services COUNT | --nul C | --plain "
          "TEXT}...\n");
  exit(2);
}

/* A writer of `layout` under the offer type's name, with the offer QoS, in a
 * participant of its own (one topic name, one type per participant). */
static dds_entity_t OfferWriter(dds_domainid_t domain, const dds_topic_descriptor_t* layout) {
  dds_topic_descriptor_t renamed = *layout;
  renamed.m_typename = OFFER_TYPE_NAME;
  const dds_entity_t participant = dds_create_participant(domain, NULL, NULL);
  RawCheck(participant, "create participant");
  const dds_entity_t topic = dds_create_topic(participant, &renamed, "/ara/com/Offer", NULL, NULL);
  RawCheck(topic, "create topic");
  dds_qos_t* qos = RawOfferWriterQos();
  dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(10)); /* megabyte samples take a while */
  /* Its offers are to stay offered until it is stopped or killed: a lease of
   * 1 s, as the platform's, lapsed now and then in the reader's eyes while
   * sanitizer builds ran side by side, withdrawing all of them for a moment. */
  dds_qset_liveliness(qos, DDS_LIVELINESS_AUTOMATIC, DDS_SECS(5));
  const dds_entity_t writer = dds_create_writer(participant, topic, qos, NULL);
  dds_delete_qos(qos);
  RawCheck(writer, "create writer");
  return writer;
}

/* Writes with `writer` once what `*last` wrote has been acknowledged, so that
 * a reader sees the samples of the two writers (of two participants) in the
 * order they were written. */
static void Switch(dds_entity_t writer, dds_entity_t* last) {
  if (*last != 0 && *last != writer) {
    RawCheck(dds_wait_for_acks(*last, DDS_SECS(120)), "wait for acknowledgements");
  }
  *last = writer;
}

/* One offer, kept to be withdrawn. */
struct Offer {
  int counted; /* which layout */
  raw_offers_Unbounded unbounded;
  raw_offers_CountedInstance counted_instance;
};

int main(int argc, char** argv) {
  if (argc < 4) {
    Usage();
  }
  const dds_domainid_t domain = (dds_domainid_t)strtoul(argv[1], NULL, 10);
  char* service = argv[2];
  RawStopOnSignals();
  const dds_entity_t unboundedWriter = OfferWriter(domain, &raw_offers_Unbounded_desc);
  const dds_entity_t countedWriter = OfferWriter(domain, &raw_offers_CountedInstance_desc);

  /* Once the binding's reader has matched both, so that it sees every offer. */
  dds_publication_matched_status_t unboundedMatched, countedMatched;
  do {
    const struct timespec period = {0, 10L * 1000L * 1000L};
    nanosleep(&period, NULL);
    RawCheck(dds_get_publication_matched_status(unboundedWriter, &unboundedMatched), "matched status");
    RawCheck(dds_get_publication_matched_status(countedWriter, &countedMatched), "matched status");
  } while ((unboundedMatched.current_count == 0 || countedMatched.current_count == 0) && !rawStopRequested);

  struct Offer* offers = NULL;
  size_t count = 0;
  dds_entity_t last = 0;
  for (int i = 3; i < argc; ++i) {
    size_t added = 1;
    long bytes = 0;
    if (strcmp(argv[i], "--long") == 0 && i + 2 < argc) {
      added = strtoul(argv[i + 1], NULL, 10);
      bytes = strtol(argv[i + 2], NULL, 10);
      if (bytes < 12) {
        Usage();
      }
    } else if (strcmp(argv[i], "--services") == 0 && i + 1 < argc) {
      added = strtoul(argv[i + 1], NULL, 10);
    } else if (!((strcmp(argv[i], "--nul") == 0 && i + 1 < argc && strlen(argv[i + 1]) == 1) ||
                 (strcmp(argv[i], "--plain") == 0 && i + 1 < argc))) {
      Usage();
    }
    offers = realloc(offers, (count + added) * sizeof *offers);
    for (size_t k = 0; k < added; ++k) {
      struct Offer* offer = &offers[count + k];
      memset(offer, 0, sizeof *offer);
      offer->unbounded.service = service;
      offer->counted_instance.service = service;
      if (strcmp(argv[i], "--long") == 0) {
        offer->unbounded.instance = malloc((size_t)bytes + 1);
        memset(offer->unbounded.instance, 'x', (size_t)bytes);
        offer->unbounded.instance[bytes] = '\0';
        char number[24];
        snprintf(number, sizeof number, "%010zu", k % 10000000000U);
        memcpy(offer->unbounded.instance, number, 10);
        Switch(unboundedWriter, &last);
        RawCheck(dds_write(unboundedWriter, &offer->unbounded), "write");
      } else if (strcmp(argv[i], "--services") == 0) {
        offer->unbounded.service = malloc(strlen(service) + 24);
        sprintf(offer->unbounded.service, "%s/%zu", service, k);
        offer->unbounded.instance = "1";
        Switch(unboundedWriter, &last);
        RawCheck(dds_write(unboundedWriter, &offer->unbounded), "write");
      } else if (strcmp(argv[i], "--nul") == 0) {
        offer->counted = 1;
        offer->counted_instance.length = 4;
        memcpy(offer->counted_instance.text, (const char[4]){argv[i + 1][0], '\0', 'x', '\0'}, 4);
        Switch(countedWriter, &last);
        RawCheck(dds_write(countedWriter, &offer->counted_instance), "write");
      } else {
        offer->unbounded.instance = argv[i + 1];
        Switch(unboundedWriter, &last);
        RawCheck(dds_write(unboundedWriter, &offer->unbounded), "write");
      }
      printf("written\n");
      fflush(stdout);
    }
    count += added;
    i += strcmp(argv[i], "--long") == 0 ? 2 : 1; /* --services, --nul and --plain take one value */
  }
  /* Each reader drops or keeps them as it receives them: acknowledged means handled. */
  RawCheck(dds_wait_for_acks(unboundedWriter, DDS_SECS(120)), "wait for acknowledgements");
  RawCheck(dds_wait_for_acks(countedWriter, DDS_SECS(120)), "wait for acknowledgements");
  printf("offered\n");
  fflush(stdout);

  while (!rawStopRequested) {
    const struct timespec period = {0, 20L * 1000L * 1000L};
    nanosleep(&period, NULL);
  }
  for (size_t k = 0; k < count; ++k) {
    if (offers[k].counted) {
      Switch(countedWriter, &last);
      RawCheck(dds_unregister_instance(countedWriter, &offers[k].counted_instance), "withdraw");
    } else {
      Switch(unboundedWriter, &last);
      RawCheck(dds_unregister_instance(unboundedWriter, &offers[k].unbounded), "withdraw");
    }
  }
  RawCheck(dds_wait_for_acks(unboundedWriter, DDS_SECS(10)), "wait for acknowledgements");
  RawCheck(dds_wait_for_acks(countedWriter, DDS_SECS(10)), "wait for acknowledgements");
  return 0;
}
