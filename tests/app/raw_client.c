/* dpc_raw_client: a peer of dpc_sm written against Cyclone DDS's C API alone,
 * with the C types idlc makes from the published IDL, as a program of another
 * supplier would be. It announces an offer of DPCService instance "1", writes
 * a dpc::Decision4SM on Decision4SMEvent every 20 ms, and prints every
 * dpc::SM4Decision of instance "3" on standard output, one line per sample:
 * "SM4Decision " and the 25 values in field order, each followed by ",".
 *
 * Usage: dpc_raw_client DOMAIN_ID TARGET_ID ACTION
 * The Cyclone configuration comes from CYCLONEDDS_URI. Ends on SIGTERM or
 * SIGINT, withdrawing its offer. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "DPCService.h"
#include "dds/dds.h"
#include "offer.h"

#define RAW_PROGRAM "dpc_raw_client"
#include "raw_cyclone.h"

#define SERVICE "/tavrin/ap/Service/instance/DPCService"
#define SM4DECISION_EVENT_ID "2052"
#define DECISION4SM_EVENT_ID "44931"

/* A publisher or subscriber in the partition named by the instance identifier. */
static dds_entity_t InPartition(dds_entity_t participant, const char* instance, int publisher) {
  dds_qos_t* qos = dds_create_qos();
  dds_qset_partition1(qos, instance);
  const dds_entity_t entity =
      publisher ? dds_create_publisher(participant, qos, NULL) : dds_create_subscriber(participant, qos, NULL);
  dds_delete_qos(qos);
  RawCheck(entity, publisher ? "create publisher" : "create subscriber");
  return entity;
}

/* Events: reliable, volatile, keep last. */
static dds_qos_t* EventQos(void) {
  dds_qos_t* qos = dds_create_qos();
  dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
  dds_qset_durability(qos, DDS_DURABILITY_VOLATILE);
  dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 16);
  return qos;
}

static void PrintDecision(const dpc_SM4Decision* m) {
  printf("SM4Decision %u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%g,%u,%u,%u,%u,%u,%u,%u,%g,%u,%u,%g,\n",
         m->sm_lfcmfrtavlbhvr, m->sm_lfcmfrtavlbhvr_crdrid, m->sm_lcavlbhvr, m->sm_lcavlbhvr_crdrid, m->sm_lcpavlbhvr,
         m->sm_lcpavlbhvr_crdrid, m->sm_lssavlbhvr, m->sm_lgtavlbhvr, m->sm_sftystp, m->sm_latactvfunc, m->sm_drvmd,
         m->sm_nrp_lcavl, m->sm_drvr_indctdrct, (double)m->sm_drvrsetspd, m->sm_seltdistlvl, m->sm_fdout_strgy_lat,
         m->sm_fdin_strgy_lat, m->sm_fdout_strgy_lgt, m->sm_fdin_strgy_lgt, m->sm_spdlmtid01, m->sm_speedlimit01,
         (double)m->sm_controlwaypoint_offset01, m->sm_spdlmtid02, m->sm_speedlimit02,
         (double)m->sm_controlwaypoint_offset02);
  fflush(stdout);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr,
            "usage: dpc_raw_client DOMAIN_ID TARGET_ID ACTION\n"
            "Cyclone DDS takes its configuration from CYCLONEDDS_URI alone; without it, it uses no loopback.\n");
    return 2;
  }
  const dds_domainid_t domain = (dds_domainid_t)strtoul(argv[1], NULL, 10);
  RawStopOnSignals();

  const dds_entity_t participant = dds_create_participant(domain, NULL, NULL);
  RawCheck(participant, "create participant");

  /* The offer (see RawOfferWriterQos). */
  const dds_entity_t offerTopic = dds_create_topic(participant, &ara_com_dds_Offer_desc, "/ara/com/Offer", NULL, NULL);
  RawCheck(offerTopic, "create offer topic");
  dds_qos_t* offerQos = RawOfferWriterQos();
  const dds_entity_t offerWriter = dds_create_writer(participant, offerTopic, offerQos, NULL);
  dds_delete_qos(offerQos);
  RawCheck(offerWriter, "create offer writer");

  dds_qos_t* eventQos = EventQos();
  const dds_entity_t decisionTopic =
      dds_create_topic(participant, &dpc_SM4Decision_desc, SERVICE "/" SM4DECISION_EVENT_ID, NULL, NULL);
  RawCheck(decisionTopic, "create SM4Decision topic");
  const dds_entity_t reader = dds_create_reader(InPartition(participant, "3", 0), decisionTopic, eventQos, NULL);
  RawCheck(reader, "create SM4Decision reader");
  const dds_entity_t inputTopic =
      dds_create_topic(participant, &dpc_Decision4SM_desc, SERVICE "/" DECISION4SM_EVENT_ID, NULL, NULL);
  RawCheck(inputTopic, "create Decision4SM topic");
  const dds_entity_t writer = dds_create_writer(InPartition(participant, "1", 1), inputTopic, eventQos, NULL);
  RawCheck(writer, "create Decision4SM writer");
  dds_delete_qos(eventQos);

  /* Bounded strings (string<255>) are char arrays in idlc's C. */
  ara_com_dds_Offer offer;
  memset(&offer, 0, sizeof offer);
  strcpy(offer.service, SERVICE);
  strcpy(offer.instance, "1");
  RawCheck(dds_write(offerWriter, &offer), "write offer");

  dpc_ObjectTrim objects[1];
  memset(objects, 0, sizeof objects);
  objects[0].object_id = 5U;
  dpc_Decision4SM decision;
  memset(&decision, 0, sizeof decision);
  decision.ba_elk_tgt_id = (uint32_t)strtoul(argv[2], NULL, 10);
  decision.ba_opt_action = (uint8_t)strtoul(argv[3], NULL, 10);
  decision.ba_obj_list2sm._length = 1U;
  decision.ba_obj_list2sm._maximum = 1U;
  decision.ba_obj_list2sm._buffer = objects;
  decision.ba_obj_list2sm._release = false;

  while (!rawStopRequested) {
    RawCheck(dds_write(writer, &decision), "write Decision4SM");
    void* samples[8] = {NULL};
    dds_sample_info_t infos[8];
    const dds_return_t count = dds_take(reader, samples, infos, 8, 8);
    RawCheck(count, "take SM4Decision");
    for (dds_return_t i = 0; i < count; ++i) {
      if (infos[i].valid_data) {
        PrintDecision((const dpc_SM4Decision*)samples[i]);
      }
    }
    if (count > 0) {
      RawCheck(dds_return_loan(reader, samples, count), "return loan");
    }
    const struct timespec period = {0, 20L * 1000L * 1000L};
    nanosleep(&period, NULL);
  }

  RawCheck(dds_unregister_instance(offerWriter, &offer), "withdraw offer");
  RawCheck(dds_delete(participant), "delete participant");
  return 0;
}
