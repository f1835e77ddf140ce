// One converter component of earlier versions' user data: IUserDataConverter
// (dual) for one kind of old file. CanConvert answers S_OK exactly for a file
// whose header names that kind, else a failure with error information
// (HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), STG_E_FILENOTFOUND for a missing
// file), so that a script sees the answer too; Convert reads the
// old file whole, writes the target atomically in the stand-in engines'
// format (the example-browser data, whose target is empty, as "UserDict.am2"
// in the user's "AmbBrowser" folder) and reports each refused entry and the
// final counts through ITranslationError, progress through
// ISimpleTranslationProgress. A damaged file fails with
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) and leaves the target as it was.
//
// Threading: any thread of the server's multithreaded apartment; the object
// keeps no state between calls beyond its kind. Holds a server lock for its
// life. Not guaranteed: the engine handed to Convert is not used; callback
// failures (a client that left) do not stop the conversion.
#pragma once

#include "interfaces/user_data_converter.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "standins/old_versions/old_data_file.h"

namespace pellam::standins {

class UserDataConverterObject final
    : public ComObject<UserDataConverterObject, DispatchImpl<IUserDataConverter>,
                       SupportErrorInfoFor<IUserDataConverter>> {
 public:
  explicit UserDataConverterObject(OldDataKind kind);
  ~UserDataConverterObject() override;

  HRESULT Convert(BSTR old_file, BSTR target_file, ITranslationEngine3* engine,
                  IDispatch* error_callback, IDispatch* progress_callback) override;
  HRESULT CanConvert(BSTR old_file) override;

 private:
  const OldDataKind kind_;
};

// The ProgIDs of the four components, by kind.
std::u16string_view ConverterProgId(OldDataKind kind);

}  // namespace pellam::standins
