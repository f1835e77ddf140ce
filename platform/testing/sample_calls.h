// The calls every channel must carry to the sample object and back, with
// what they must answer: the same checks run through in-process proxies and
// across processes. Each function adds gtest failures to the running test.
#pragma once

#include "platform/testing/sample.h"

namespace pellam::testing {

// Properties, strings (null and empty), every numeric type, null out pointers.
void ExpectStringsNumbersAndProperties(ISampleMore* more);
// In-out BSTR and VARIANT come back replaced; a failed call leaves them alone.
void ExpectInOutParametersReplaced(ISampleMore* more);
// SAFEARRAYs of BSTR and VARIANTs holding arrays.
void ExpectSafeArrays(ISampleMore* more);
// Sized buffers both ways, positions, null lengths, out values cleared on failure.
void ExpectSizedBuffers(ISampleCustom* custom);
// Records with strings, GUIDs and nested records; null strings stay null.
void ExpectRecords(ISampleCustom* custom);
// GUIDs, iid_is results, enums, success codes and task-allocated strings.
void ExpectGuidsIidIsEnumsAndTaskStrings(ISampleCustom* custom);

}  // namespace pellam::testing
