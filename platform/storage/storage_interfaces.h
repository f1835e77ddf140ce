// The stream, storage, property-set and persistence interfaces, for code that
// includes them by this name. They are declared in storage.idl; link
// pellam_storage, which generates them.
#pragma once

#include "platform/storage/storage.h"
