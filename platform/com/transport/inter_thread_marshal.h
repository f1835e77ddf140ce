// Handing an interface pointer to another thread of this process: the stream
// carries it, and unmarshalling gives the receiving thread the object itself
// when both threads share its apartment (or the pointer is already a proxy of
// another process), else a proxy whose calls are posted to the object's
// apartment and waited for as the calling thread's apartment waits, without
// the bus.
//
// Threading: marshal on the object's thread, unmarshal once on any thread.
// Not guaranteed: the stream is an opaque token (its IStream members other
// than IUnknown's fail); a proxy of an object whose apartment has ended fails
// its calls with RPC_E_DISCONNECTED.
#pragma once

#include "platform/com/unknown.h"
#include "platform/storage/storage.h"

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream);
HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** out);
