// RawEndpoint: the raw Cyclone DDS side of the round-trip benchmark, on the C
// API and idlc's C types alone. Its own translation unit: idlc's C structs of
// the root-module records share their names with the C++ records.
#ifndef BENCH_DDS_RAW_ENDPOINT_H_
#define BENCH_DDS_RAW_ENDPOINT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dds/dds.h"

// The record types the endpoint carries, in the order of its writers and readers.
enum class RawRecord : std::size_t { kSM4Decision = 0, kRMSMMessage = 1 };

// One participant in `domain` (the platform's loopback configuration) with a
// writer into the partition `sendPartition` and a reader from
// `receivePartition` for each record type, on the binding's topics and with
// its QoS, and a thread of its own that takes what the readers receive.
// Throws std::runtime_error when an entity cannot be made.
class RawEndpoint {
 public:
  using OnSample = std::function<void(RawRecord, const void* sample)>;

  RawEndpoint(dds_domainid_t domain, const char* sendPartition, const char* receivePartition);
  ~RawEndpoint();
  RawEndpoint(const RawEndpoint&) = delete;
  RawEndpoint& operator=(const RawEndpoint&) = delete;

  // Starts the thread that hands every received sample to `onSample`
  // (valid during the call only). Once.
  void Run(OnSample onSample);
  // Writes `sample`, idlc's C struct of `record`.
  void Write(RawRecord record, const void* sample);
  // A C struct of `record` with every field zero.
  static std::vector<unsigned char> ZeroSample(RawRecord record);

 private:
  dds_entity_t domain_ = 0;
  dds_entity_t waitset_ = 0;
  std::vector<dds_entity_t> writers_;
  std::vector<dds_entity_t> readers_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
};

#endif  // BENCH_DDS_RAW_ENDPOINT_H_
