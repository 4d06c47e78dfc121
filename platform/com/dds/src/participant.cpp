/*
 * Creates and deletes the binding's Cyclone domain and participant, and caches the topics,
 * publishers and subscribers made in the participant. Create builds the domain from the platform's
 * configuration unless CYCLONEDDS_URI is set, then the participant. Release empties the caches and
 * hands both entities to the caller, and Delete removes them, participant first. Topic and
 * Partition return a cached entity when there is one; otherwise they create and cache it, so a
 * failed creation is not cached and is tried again on the next call.
 */
#include "participant.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "ara/core/printable.h"
#include "com_log.h"
#include "cyclone_config.h"
#include "dds_error.h"
#include "qos.h"
#include "socket_guard.h"

namespace ara {
namespace com {
namespace dds {

bool OperatorConfiguresCyclone() {
  const char* uri = std::getenv("CYCLONEDDS_URI");
  // True only when the variable holds at least one non-whitespace character: unset, empty or blank
  // ("  \n") leaves the platform's own configuration in force.
  return uri != nullptr && std::string(uri).find_first_not_of(" \t\n\r\f\v") != std::string::npos;
}

namespace {

// The domain with the platform's configuration, each of its sockets restricted to what AcceptedSources(settings)
// allows from the moment Cyclone opens it; refused, with nothing sent, when a socket cannot be restricted: before
// Cyclone creates anything when that is known beforehand. Logs a failure.
ara::core::Result<dds_entity_t> CreateDomain(const DdsSettings& settings, const std::string& where) {
  const auto refused = [&where](const std::string& fault) {
    internal::ComLogger().LogError(ARA_COM_HERE)
        << "dds: cannot restrict what the sockets of " << where << " accept: " << fault;
    return Failure();
  };
  // The guard must outlive dds_create_domain, since the filter reaches only the sockets opened on
  // this thread while it exists.
  SocketGuard guard(AcceptedSources(settings));  // from here, the sockets Cyclone opens on this thread get the filter
  if (!guard.Fault().empty()) {
    return refused(guard.Fault());
  }
  const dds_entity_t created = dds_create_domain(settings.domainId, MakeCycloneXml(settings).c_str());
  // Checked whether or not creation succeeded; its answer is used below only when a domain was
  // created.
  const std::string fault = guard.Check(settings.domainId);
  // A failed creation with a guard fault is reported as that fault; without one, Created logs the
  // plain failure.
  if (created <= 0 && !guard.Fault().empty()) {
    return refused(guard.Fault());  // Cyclone was refused a socket the filter could not be attached to
  }
  const auto domain = Created(ARA_COM_HERE, "cannot create " + where, created);
  if (domain.HasValue() && !fault.empty()) {
    // A domain whose sockets could not all be restricted is deleted; participant 0 is skipped by
    // Delete.
    Participant::Delete(Participant::Entities{0, domain.Value()});
    return refused(fault);
  }
  return domain;
}

}  // namespace

ara::core::Result<void> Participant::Create(const DdsSettings& settings) {
  const dds_domainid_t domainId = settings.domainId;
  const bool ownConfiguration = !OperatorConfiguresCyclone();
  if (!ownConfiguration) {
    internal::ComLogger().LogWarn(ARA_COM_HERE)
        << "dds: CYCLONEDDS_URI is set, so Cyclone's configuration comes from it alone: the platform's loopback "
           "set-up, its filter on what the sockets accept, its sample size limit and its participant index limit "
           "are off";
  }
  const std::string where = "domain " + std::to_string(domainId);
  // Stays 0 when CYCLONEDDS_URI configures Cyclone, so Delete skips it and domain_ is 0.
  ara::core::Result<dds_entity_t> domain = dds_entity_t{0};
  if (ownConfiguration) {
    domain = CreateDomain(settings, where);
    if (!domain.HasValue()) {
      return domain.Error();
    }
  }
  const auto participant = Created(ARA_COM_HERE, "cannot create a participant in " + where,
                                   dds_create_participant(domainId, nullptr, nullptr));
  if (!participant.HasValue()) {
    // Deletes only a domain made above; with participant 0, Delete leaves the participant alone.
    Delete(Entities{0, domain.Value()});
    return participant.Error();
  }
  domain_ = domain.Value();
  participant_ = participant.Value();
  return {};
}

Participant::Entities Participant::Release() {
  topics_.clear();
  publishers_.clear();
  subscribers_.clear();
  // The cached entities are forgotten, not deleted, and the members become 0, so a second Release
  // returns {0, 0}.
  return Entities{std::exchange(participant_, 0), std::exchange(domain_, 0)};
}

void Participant::Delete(const Entities& entities) {
  // Entities of 0 or below are skipped, which lets callers pass a partial Entities.
  if (entities.participant > 0) {
    Released(ARA_COM_HERE, "cannot delete the participant", dds_delete(entities.participant));
  }
  if (entities.domain > 0) {
    Released(ARA_COM_HERE, "cannot delete the domain", dds_delete(entities.domain));
  }
}

ara::core::Result<dds_entity_t> Participant::Topic(const std::string& name, const WireType& wire) {
  // For example "Foo" of type "T" gives "Foo\nT", so one name used with two types gets two topics.
  const std::string key = name + '\n' + wire.descriptor->m_typename;
  auto found = topics_.find(key);
  if (found != topics_.end()) {
    return found->second;
  }
  auto topic = Created(ARA_COM_HERE, "cannot create topic " + name + " of type " + wire.descriptor->m_typename,
                       dds_create_topic(participant_, wire.descriptor, name.c_str(), nullptr, nullptr));
  if (topic.HasValue()) {
    topics_.emplace(key, topic.Value());
  }
  return topic;
}

ara::core::Result<dds_entity_t> Participant::Publisher(const std::string& instance) {
  return Partition(publishers_, instance, true);
}

ara::core::Result<dds_entity_t> Participant::Subscriber(const std::string& instance) {
  return Partition(subscribers_, instance, false);
}

ara::core::Result<dds_entity_t> Participant::Partition(std::map<std::string, dds_entity_t>& cache,
                                                       const std::string& instance, bool publisher) {
  auto found = cache.find(instance);
  if (found != cache.end()) {
    return found->second;
  }
  const Qos qos = PartitionQos(instance);
  auto entity = Created(ARA_COM_HERE,
                        std::string("cannot create the ") + (publisher ? "publisher" : "subscriber") +
                            " of partition " + ara::core::Quoted(instance),
                        publisher ? dds_create_publisher(participant_, qos.Get(), nullptr)
                                  : dds_create_subscriber(participant_, qos.Get(), nullptr));
  if (entity.HasValue()) {
    cache.emplace(instance, entity.Value());
  }
  return entity;
}

}  // namespace dds
}  // namespace com
}  // namespace ara
