// The process's DDS participant and the entities that its events share: the
// domain with the platform's Cyclone configuration, topics by name and type,
// publishers and subscribers by partition. Private to the "dds" binding.
#ifndef ARA_COM_DDS_SRC_PARTICIPANT_H_
#define ARA_COM_DDS_SRC_PARTICIPANT_H_

#include <dds/dds.h>

#include <map>
#include <string>

#include "ara/com/dds/wire_type.h"
#include "ara/core/result.h"
#include "dds_settings.h"

namespace ara {
namespace com {
namespace dds {

// Whether CYCLONEDDS_URI gives Cyclone its configuration: set to something
// other than blanks. Cyclone reads that instead of what the platform hands it;
// an empty or blank value counts as unset.
bool OperatorConfiguresCyclone();

// Not thread-safe: the binding calls it under its lock. Its calls create
// entities, so that lock is one held while calling Cyclone.
class Participant {
 public:
  // What Release hands back for deleting.
  struct Entities {
    dds_entity_t participant = 0;
    dds_entity_t domain = 0;  // 0: Cyclone's own configuration (CYCLONEDDS_URI)
  };

  // Creates the domain with MakeCycloneXml(settings), each of its sockets
  // accepting only AcceptedSources(settings) from the moment Cyclone opens it,
  // unless OperatorConfiguresCyclone(); then creates the participant. Logs a
  // failure.
  ara::core::Result<void> Create(const DdsSettings& settings);
  // Forgets every entity; the caller deletes what it returns.
  Entities Release();
  // Deletes the participant with everything in it, then the domain. Waits for
  // running listeners: call it without holding a lock that a listener takes.
  static void Delete(const Entities& entities);

  dds_entity_t Handle() const noexcept { return participant_; }
  // The entities shared per process, created at first use. Log a failure.
  ara::core::Result<dds_entity_t> Topic(const std::string& name, const WireType& wire);
  ara::core::Result<dds_entity_t> Publisher(const std::string& instance);
  ara::core::Result<dds_entity_t> Subscriber(const std::string& instance);

 private:
  ara::core::Result<dds_entity_t> Partition(std::map<std::string, dds_entity_t>& cache, const std::string& instance,
                                            bool publisher);

  dds_entity_t domain_ = 0;
  dds_entity_t participant_ = 0;
  std::map<std::string, dds_entity_t> topics_;  // by topic name and type name
  std::map<std::string, dds_entity_t> publishers_;
  std::map<std::string, dds_entity_t> subscribers_;
};

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_PARTICIPANT_H_
