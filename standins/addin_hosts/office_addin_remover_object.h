// The stand-in Office add-in remover, "P21DelOfficeAddin.DelOfficeAddinClass":
// each method takes an Office 2000-2003 COM add-in out of its host's
// configuration (HKCU "Software\Microsoft\Office\<App>\Addins\<ProgID>")
// and records the call under "...\<App>\AddinsRemoved" (value <ProgID>,
// DWORD the wait time), so callers can see that it ran.
//
// Multithreaded object; registry writes are whole values. Not guaranteed:
// anything about a running host (there is none).
#pragma once

#include "interfaces/office_addin_remover.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::standins {

class OfficeAddinRemoverObject final
    : public ComObject<OfficeAddinRemoverObject, DispatchImpl<IDelOfficeAddin>> {
 public:
  // The server runs while any remover object lives.
  OfficeAddinRemoverObject();
  ~OfficeAddinRemoverObject();
  OfficeAddinRemoverObject(const OfficeAddinRemoverObject&) = delete;
  OfficeAddinRemoverObject& operator=(const OfficeAddinRemoverObject&) = delete;

  HRESULT DelWordAddin(LONG wait, BSTR progid) override;
  HRESULT DelExcelAddin(LONG wait, BSTR progid) override;
  HRESULT DelOutlookAddin(LONG wait, BSTR progid) override;
  HRESULT DelPowerPointAddin(LONG wait, BSTR progid) override;
};

}  // namespace pellam::standins
