#include "offers.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "ara/core/printable.h"
#include "callback_guard.h"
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
                                      OfferAdmission::Limits limits) {
  participant_ = participant;
  where_ = " in domain " + std::to_string(domainId);
  admission_.emplace(limits);
  const auto topic = Created(ARA_COM_HERE, "cannot create the offer topic" + where_,
                             dds_create_topic(participant, &ara_com_dds_Offer_desc, kOfferTopicName, nullptr, nullptr));
  if (!topic.HasValue()) {
    return topic.Error();
  }
  const auto writer = Created(ARA_COM_HERE, "cannot create the offer writer" + where_,
                              dds_create_writer(participant, topic.Value(), OfferWriterQos().Get(), nullptr));
  if (!writer.HasValue()) {
    return writer.Error();
  }
  if (const dds_return_t handle = dds_get_instance_handle(writer.Value(), &ownWriter_); handle != DDS_RETCODE_OK) {
    return DdsFailure(ARA_COM_HERE, "cannot identify the offer writer" + where_, handle);
  }
  for (int index = 0; index < OfferAdmission::kSlots; ++index) {
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    slot.owner = this;
    slot.index = index;
    const auto filtered =
        Created(ARA_COM_HERE, "cannot create the offer topic" + where_,
                dds_create_topic(participant, &ara_com_dds_Offer_desc, kOfferTopicName, nullptr, nullptr));
    if (!filtered.HasValue()) {
      return filtered.Error();
    }
    slot.topic = filtered.Value();
    dds_topic_filter filter{};
    filter.mode = DDS_TOPIC_FILTER_SAMPLE_SAMPLEINFO_ARG;
    filter.f.sample_sampleinfo_arg = &Offers::OnFilter;
    filter.arg = &slot;
    if (const dds_return_t set = dds_set_topic_filter_extended(slot.topic, &filter); set != DDS_RETCODE_OK) {
      return DdsFailure(ARA_COM_HERE, "cannot filter the offers" + where_, set);
    }
  }
  const auto reader = CreateReader(slots_[0]);
  if (!reader.HasValue()) {
    return reader.Error();
  }
  writer_.store(writer.Value());
  {
    std::lock_guard<std::mutex> lock(tendMutex_);
    stopping_ = false;
    woken_ = false;
    lastRefetch_ = {};
  }
  tending_ = std::thread([this] { Tend(); });
  return {};
}

void Offers::Stop() {
  writer_.store(0);
  {
    std::lock_guard<std::mutex> lock(tendMutex_);
    stopping_ = true;
  }
  tendWake_.notify_all();
  if (tending_.joinable()) {
    tending_.join();
  }
}

ara::core::Result<dds_entity_t> Offers::CreateReader(Slot& slot) {
  dds_listener_t* listener = dds_create_listener(&slot);
  dds_lset_data_available(listener, &Offers::OnOffers);
  const auto reader = Created(ARA_COM_HERE, "cannot create the offer reader" + where_,
                              dds_create_reader(participant_, slot.topic, OfferReaderQos().Get(), listener));
  dds_delete_listener(listener);
  if (reader.HasValue()) {
    slot.reader.store(reader.Value());
  }
  return reader;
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
  const ara_com_dds_Offer offer = OfferSample(key.first, key.second);
  const dds_return_t written = dds_write(writer, &offer);
  if (written < 0) {
    localOffers_.erase(counted);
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
}

// Cyclone asks before it takes an instance into a reader: new instances only
// as OfferAdmission admits them. A failure refuses.
bool Offers::OnFilter(const void* sample, const dds_sample_info_t* info, void* arg) noexcept {
  const Slot& slot = *static_cast<const Slot*>(arg);
  bool admitted = false;
  GuardCallback(ARA_COM_HERE, "the offer filter", [&] { admitted = slot.owner->Filter(slot, sample, *info); });
  return admitted;
}

bool Offers::Filter(const Slot& slot, const void* sample, const dds_sample_info_t& info) {
  const auto& offer = *static_cast<const ara_com_dds_Offer*>(sample);
  OfferAdmission::Verdict verdict = admission_->Admit(slot.index, info.instance_handle, Text(offer.service),
                                                      Text(offer.instance), info.publication_handle == ownWriter_);
  if (!verdict.report.empty()) {
    internal::LogRepeatedReport(ara::log::LogLevel::kWarn, ARA_COM_HERE, verdict.report);
  }
  if (verdict.firstRefusal) {
    Wake();
  }
  return verdict.admitted;
}

void Offers::OnOffers(dds_entity_t reader, void* arg) noexcept {
  const Slot& slot = *static_cast<const Slot*>(arg);
  GuardCallback(ARA_COM_HERE, "the offers", [&] { slot.owner->TakeOffers(slot, reader); });
}

// Everything the reader holds now is one batch for the watches, cut every
// kOfferBatch changes. Cyclone has dropped offers with longer identifiers
// than the type's bound as they arrived (and reported them). The instances
// seen withdrawn are asked about afterwards: the take drops them from the
// reader unless a writer still has them registered.
void Offers::TakeOffers(const Slot& slot, dds_entity_t reader) {
  std::vector<internal::OfferedInstances::Change> changes;
  std::vector<OfferAdmission::Handle> withdrawn;
  std::vector<bool> disposed;
  const dds_return_t taken =
      TakeAll(reader, [&](void* const* samples, const dds_sample_info_t* infos, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
          // Invalid samples (state changes) carry the key fields too.
          const auto& offer = *static_cast<const ara_com_dds_Offer*>(samples[i]);
          const bool alive = infos[i].instance_state == DDS_IST_ALIVE;
          if (!alive) {
            withdrawn.push_back(infos[i].instance_handle);
            disposed.push_back(infos[i].instance_state == DDS_IST_NOT_ALIVE_DISPOSED);
          }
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
  Recheck(slot, reader, withdrawn, disposed);
}

void Offers::Recheck(const Slot& slot, dds_entity_t reader, const std::vector<OfferAdmission::Handle>& handles,
                     const std::vector<bool>& disposed) {
  if (handles.empty()) {
    return;  // most takes hold no withdrawal: no need for the admission's lock
  }
  const std::uint64_t mark = admission_->Mark();
  for (std::size_t i = 0; i < handles.size(); ++i) {
    void* sample[1] = {nullptr};
    dds_sample_info_t info;
    const dds_return_t read = dds_read_instance(reader, sample, &info, 1, 1, handles[i]);
    if (read == DDS_RETCODE_PRECONDITION_NOT_MET) {
      admission_->Gone(slot.index, handles[i], mark);
      continue;
    }
    if (read > 0) {
      Released(ARA_COM_HERE, "cannot return the loan of an offer", dds_return_loan(reader, sample, read), reader);
    }
    if (disposed[i]) {
      admission_->Disposed(slot.index, handles[i]);
    }
  }
}

void Offers::Wake() {
  {
    std::lock_guard<std::mutex> lock(tendMutex_);
    woken_ = true;
  }
  tendWake_.notify_one();
}

void Offers::Tend() {
  std::unique_lock<std::mutex> lock(tendMutex_);
  while (!stopping_) {
    if (admission_->Pending()) {
      tendWake_.wait_for(lock, kTendPeriod, [this] { return stopping_; });
    } else {
      tendWake_.wait(lock, [this] { return stopping_ || woken_; });
    }
    woken_ = false;
    if (stopping_) {
      break;
    }
    lock.unlock();
    GuardCallback(ARA_COM_HERE, "tending the offer readers", [this] { TendOnce(); });
    lock.lock();
  }
}

void Offers::TendOnce() {
  const auto now = std::chrono::steady_clock::now();
  if (admission_->HasPrevious()) {
    if (admission_->PreviousCovered() || now - refetchBegun_ >= kCoverWait) {
      Slot& previous = slots_[static_cast<std::size_t>(1 - admission_->Current())];
      Released(ARA_COM_HERE, "cannot delete the previous offer reader", dds_delete(previous.reader.exchange(0)),
               participant_);
      std::vector<internal::OfferedInstances::Change> changes;
      for (auto& gone : admission_->EndPrevious()) {
        changes.push_back({std::move(gone.service), InstanceIdentifier(gone.instance), false});
      }
      offered_->Update(changes);
    }
    return;
  }
  if (!admission_->Pending()) {
    return;
  }
  // Disposed instances a reader may have dropped without a word count until asked about.
  const Slot& current = slots_[static_cast<std::size_t>(admission_->Current())];
  const dds_entity_t reader = current.reader.load();
  const std::vector<OfferAdmission::Handle> doubtful = admission_->Doubtful(current.index);
  Recheck(current, reader, doubtful, std::vector<bool>(doubtful.size(), true));
  if (admission_->RefetchWanted() &&
      (lastRefetch_ == std::chrono::steady_clock::time_point{} || now - lastRefetch_ >= kRefetchGap)) {
    lastRefetch_ = refetchBegun_ = now;
    Slot& next = slots_[static_cast<std::size_t>(admission_->BeginRefetch())];
    if (!CreateReader(next).HasValue()) {
      admission_->AbortRefetch();
    }
  }
}

}  // namespace dds
}  // namespace com
}  // namespace ara
