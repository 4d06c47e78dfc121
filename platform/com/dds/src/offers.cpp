#include "offers.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "ara/core/printable.h"
#include "com_log.h"
#include "dds_error.h"
#include "offer.h"
#include "qos.h"
#include "take_loop.h"

namespace ara {
namespace com {
namespace dds {
namespace {

using ara::core::Quoted;

constexpr const char* kOfferTopicName = "/ara/com/Offer";

static_assert(sizeof(ara_com_dds_Offer::service) == kMaxIdentifierBytes + 1 &&
                  sizeof(ara_com_dds_Offer::instance) == kMaxIdentifierBytes + 1,
              "kMaxIdentifierBytes is the bound of the offer type's strings (offer.idl)");

// Why `text` cannot be an identifier on the offer topic; "" when it can.
std::string Unfit(const std::string& text) {
  if (text.size() > kMaxIdentifierBytes) {
    return "it is " + std::to_string(text.size()) + " bytes long, more than " + std::to_string(kMaxIdentifierBytes);
  }
  if (text.find('\0') != std::string::npos) {
    return "it holds a NUL byte";
  }
  return {};
}

// The offer sample of two identifiers that fit (see Unfit).
ara_com_dds_Offer OfferSample(std::string_view service, std::string_view instance) {
  ara_com_dds_Offer offer{};
  service.copy(offer.service, sizeof offer.service - 1);
  instance.copy(offer.instance, sizeof offer.instance - 1);
  return offer;
}

// A string field of a received offer as the C string it holds.
template <std::size_t N>
std::string_view Text(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

// Whether the reader's instance `handle` has a key that the received C
// strings do not show whole: an identifier with a NUL byte, which Cyclone
// accepts and which reads as its part before the NUL. Cyclone keeps the key as
// sent, so the instance that the C strings name is another one, or none. An
// alive instance is held by the reader, so its own key always finds it. A
// withdrawn one may be gone once taken: when nothing of the name that the
// strings read as exists, taking the withdrawal as it reads withdraws nothing
// that is offered.
bool KeyHoldsMoreThanItsText(dds_entity_t reader, const ara_com_dds_Offer& offer, dds_instance_handle_t handle,
                             bool alive) {
  const ara_com_dds_Offer named = OfferSample(Text(offer.service), Text(offer.instance));
  const dds_instance_handle_t found = dds_lookup_instance(reader, &named);
  return found != handle && (alive || found != DDS_HANDLE_NIL);
}

}  // namespace

ara::core::Result<void> Offers::Start(dds_entity_t participant, dds_domainid_t domainId,
                                      std::size_t maxInstancesPerService) {
  offered_->SetLimit(maxInstancesPerService);
  const std::string where = " in domain " + std::to_string(domainId);
  const auto topic = Created(ARA_COM_HERE, "cannot create the offer topic" + where,
                             dds_create_topic(participant, &ara_com_dds_Offer_desc, kOfferTopicName, nullptr, nullptr));
  if (!topic.HasValue()) {
    return topic.Error();
  }
  const auto writer = Created(ARA_COM_HERE, "cannot create the offer writer" + where,
                              dds_create_writer(participant, topic.Value(), OfferWriterQos().Get(), nullptr));
  if (!writer.HasValue()) {
    return writer.Error();
  }
  dds_listener_t* listener = dds_create_listener(this);
  dds_lset_data_available(listener, &Offers::OnOffers);
  const auto reader = Created(ARA_COM_HERE, "cannot create the offer reader" + where,
                              dds_create_reader(participant, topic.Value(), OfferReaderQos().Get(), listener));
  dds_delete_listener(listener);
  if (!reader.HasValue()) {
    return reader.Error();
  }
  writer_.store(writer.Value());
  return {};
}

ara::core::Result<void> Offers::Offer(const InstanceKey& key) {
  for (const bool service : {true, false}) {
    const std::string why = Unfit(service ? key.first : key.second);
    if (!why.empty()) {
      internal::ComLogger().LogError(ARA_COM_HERE)
          << "dds: cannot announce " << Quoted(key.first) << " instance " << Quoted(key.second) << ": its "
          << (service ? "service" : "instance") << " identifier does not fit the offer topic: " << why;
      return Failure();
    }
  }
  std::lock_guard<std::mutex> order(offerMutex_);
  const dds_entity_t writer = writer_.load();
  if (writer <= 0) {
    return Failure();
  }
  auto counted = localOffers_.emplace(key, 0).first;
  if (counted->second++ > 0) {
    return {};
  }
  // Marked first: the reader of this process receives the offer on this
  // thread, during the write.
  const InstanceIdentifier instance(key.second);
  offered_->MarkOwn(key.first, instance, true);
  const ara_com_dds_Offer offer = OfferSample(key.first, key.second);
  const dds_return_t written = dds_write(writer, &offer);
  if (written < 0) {
    localOffers_.erase(counted);
    offered_->MarkOwn(key.first, instance, false);
    return DdsFailure(ARA_COM_HERE, "cannot announce " + Quoted(key.first) + " instance " + Quoted(key.second),
                      written);
  }
  return {};
}

void Offers::StopOffer(const InstanceKey& key) {
  std::lock_guard<std::mutex> order(offerMutex_);
  auto found = localOffers_.find(key);
  if (found == localOffers_.end() || --found->second > 0) {
    return;
  }
  localOffers_.erase(found);
  const dds_entity_t writer = writer_.load();
  if (writer > 0) {
    const ara_com_dds_Offer offer = OfferSample(key.first, key.second);
    // A withdrawal that fails leaves the offer standing until this process's liveliness lapses.
    static_cast<void>(Summarised(ARA_COM_HERE,
                                 "cannot withdraw " + Quoted(key.first) + " instance " + Quoted(key.second),
                                 dds_unregister_instance(writer, &offer)));
  }
  offered_->MarkOwn(key.first, InstanceIdentifier(key.second), false);
}

// Everything the reader holds now is one batch for the watches, cut every
// kOfferBatch changes. Cyclone has dropped offers with longer identifiers
// than the type's bound as they arrived (and reported them).
void Offers::TakeOffers(dds_entity_t reader) {
  std::vector<internal::OfferedInstances::Change> changes;
  const dds_return_t taken =
      TakeAll(reader, [&](void* const* samples, const dds_sample_info_t* infos, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
          // Invalid samples (state changes) carry the key fields too.
          const auto& offer = *static_cast<const ara_com_dds_Offer*>(samples[i]);
          const bool alive = infos[i].instance_state == DDS_IST_ALIVE;
          if (KeyHoldsMoreThanItsText(reader, offer, infos[i].instance_handle, alive)) {
            internal::LogRepeatedReport(ara::log::LogLevel::kWarn, ARA_COM_HERE,
                                        std::string("dds: ignored ") + (alive ? "an offer" : "a withdrawal") +
                                            " of service " + Quoted(Text(offer.service)) + " instance " +
                                            Quoted(Text(offer.instance)) +
                                            ": one of its identifiers holds a NUL byte (quoted up to it)");
            continue;
          }
          changes.push_back({std::string(Text(offer.service)), InstanceIdentifier(Text(offer.instance)), alive});
        }
        if (changes.size() >= kOfferBatch) {
          offered_->Update(changes);
          changes.clear();
        }
      });
  if (!changes.empty()) {
    offered_->Update(changes);
  }
  static_cast<void>(Summarised(ARA_COM_HERE, "cannot take the offers", taken));
}

}  // namespace dds
}  // namespace com
}  // namespace ara
