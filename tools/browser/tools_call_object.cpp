#include "tools/browser/tools_call_object.h"

#include <mutex>

#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"

namespace pellam::tools::browser {
namespace {

// Commands of every object run one after the other.
std::mutex command_mutex;

}  // namespace

ToolsCallObject::ToolsCallObject(ToolDesktop desktop) : table_(std::move(desktop), TableOptions()) {
  CoAddRefServerProcess();
}

ToolsCallObject::~ToolsCallObject() {
  CoReleaseServerProcess();
}

HRESULT ToolsCallObject::Command(LONG command, BSTR text, BSTR pair) {
  try {
    std::lock_guard lock(command_mutex);
    table_.Run(command, BstrView(text), BstrView(pair));
  } catch (...) {
    // Every failure of a command is silent.
  }
  return S_OK;
}

HRESULT ToolsCallObject::GetHwnd(LONG* hwnd) {
  if (!hwnd) return E_POINTER;
  *hwnd = 0;
  return S_OK;
}

}  // namespace pellam::tools::browser
