// BuildMarkupContext: the translation context of a text under an HTML or
// SGML style, the markup state at the end of the client's source as strings
// (the open elements, outermost first), starting from an earlier context.
// An HTML style reads under the built-in HTML scheme, an SGML style under the
// scheme the user's SGML catalog names for the style's "SGMLPublicDocTypeID";
// a plain style gives no strings and reads nothing.
//
// Runs on the calling thread and reads the source to its end; a failure
// leaves the source where the reading stopped. Failures are raised
// (HresultException with the client's HRESULT for a failing source); scheme
// problems are reported to the error interface and do not stop the run.
#pragma once

#include <string>
#include <vector>

#include "interfaces/translation_engine.h"

namespace pellam::engine {

std::vector<std::u16string> BuildMarkupContext(IDispatch* preferences, IDispatch* source,
                                               IDispatch* error_interface,
                                               const std::vector<std::u16string>& initial);

}  // namespace pellam::engine
