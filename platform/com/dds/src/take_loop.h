// The one loop that empties a reader: loaned samples, in batches. Private to
// the "dds" binding; runs in data-available listeners.
#ifndef ARA_COM_DDS_SRC_TAKE_LOOP_H_
#define ARA_COM_DDS_SRC_TAKE_LOOP_H_

#include <dds/dds.h>

#include <cstddef>

#include "com_log.h"
#include "dds_error.h"

namespace ara {
namespace com {
namespace dds {

constexpr std::size_t kTakeBatch = 16;

// Takes what `reader` holds until it holds no more, in batches of at most
// kTakeBatch samples that Cyclone lends: calls
// `onBatch(void* const* samples, const dds_sample_info_t* infos, std::size_t count)`
// with each batch and returns the loan after it, also when onBatch throws.
// Samples with !valid_data (instance state changes) are handed over too; their
// key fields are set. Returns DDS_RETCODE_OK, or dds_take's error.
template <typename OnBatch>
dds_return_t TakeAll(dds_entity_t reader, OnBatch&& onBatch) {
  struct Loan {
    dds_entity_t reader;
    void** samples;
    dds_return_t count;
    ~Loan() {
      Released(ARA_COM_HERE, "cannot return the loan of a reader's samples", dds_return_loan(reader, samples, count),
               reader);
    }
  };
  for (;;) {
    void* samples[kTakeBatch] = {};
    dds_sample_info_t infos[kTakeBatch];
    const dds_return_t taken = dds_take(reader, samples, infos, kTakeBatch, kTakeBatch);
    if (taken <= 0) {
      return taken;
    }
    {
      const Loan loan{reader, samples, taken};
      onBatch(static_cast<void* const*>(samples), static_cast<const dds_sample_info_t*>(infos),
              static_cast<std::size_t>(taken));
    }
    if (static_cast<std::size_t>(taken) < kTakeBatch) {
      return DDS_RETCODE_OK;
    }
  }
}

}  // namespace dds
}  // namespace com
}  // namespace ara

#endif  // ARA_COM_DDS_SRC_TAKE_LOOP_H_
