/*
 * Holds a batch on the user hive from construction to destruction and passes Commit on to it,
 * keeping hive types out of the header.
 */
#include "platform/registry/user_write_batch.h"

#include "platform/registry/hive.h"
#include "platform/registry/registry_store.h"

namespace pellam {

struct UserWriteBatch::Impl {
  Hive::Batch batch{RegistryStore::Get().user()};
};

UserWriteBatch::UserWriteBatch() : impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
UserWriteBatch::~UserWriteBatch() = default;

void UserWriteBatch::Commit() {
  impl_->batch.Commit();
}

}  // namespace pellam
