// Handing an interface pointer to another thread of this process: the stream
// carries it, and unmarshalling gives the receiving thread the object itself
// when both threads share its apartment (or the pointer is already a proxy of
// another process), else a proxy whose calls are posted to the object's
// apartment and waited for as the calling thread's apartment waits, without
// the bus.
//
// The stream is an ordinary memory stream holding a short token, with its
// seek pointer at the start: it can be read, sought, copied or cloned, and
// CoGetInterfaceAndReleaseStream reads the token at the seek pointer of
// whatever stream it is given. The marshalled reference lives until it is
// unmarshalled or the stream it was made in is released.
//
// Threading: marshal on the object's thread, unmarshal once on any thread.
// Not guaranteed: a token copied elsewhere is worthless once its stream was
// released; a proxy of an object whose apartment has ended fails its calls
// with RPC_E_DISCONNECTED.
#pragma once

#include "platform/com/unknown.h"
#include "platform/storage/storage.h"

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream);
HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** out);
