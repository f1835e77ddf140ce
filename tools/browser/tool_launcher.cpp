/*
 * Routes a request by its ProgID to a COM object, to the command table or, when no applet
 * interface takes the command, to a plain program start. Kick is the entry; the COM roads answer
 * with an HRESULT, and for applets a failure leads to the next road. IsSuiteApplet must pass
 * before an applet object is created, since creation can run the registered server's code.
 * Waiting, window and start functions of the ToolDesktop may be unset, so this code tests each
 * before calling it. The registry is read anew for each check, while the lookup helper object is
 * kept between requests.
 */
#include "tools/browser/tool_launcher.h"

#include <system_error>

#include "interfaces/applet.h"
#include "interfaces/browser_tools.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"
#include "tools/browser/progid_object.h"

namespace pellam::tools::browser {
namespace {

constexpr std::u16string_view kDictionaryBrowser = u"P21DictionaryBrowser.Application";
constexpr std::u16string_view kAssistant = u"P21TranslationAssistant.Application";
constexpr std::u16string_view kToolsCall = u"P21ToolsCallCOM.ZDToolsCOM";
constexpr char16_t kHelper[] = u"P21Helper.XlateHelper";
constexpr char16_t kProductTitle[] = u"Pellam2020";
// Bounds both waits: 10 pauses of 500 ms give an applet's window 5 seconds, 10 of 100 ms give the
// assistant's 1 second, the calls themselves not counted.
constexpr int kPolls = 10;
constexpr std::chrono::milliseconds kAppletPoll{500};
constexpr std::chrono::milliseconds kAssistantPoll{100};

// `iid` must be the id of `I`, because the cast to void** would let a mismatch through unnoticed.
// The result owns the reference that QueryInterface added; it is null when the object refuses the
// interface.
template <typename I>
ComPtr<I> Ask(IUnknown* object, REFIID iid) {
  ComPtr<I> face;
  if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(face.GetAddressOf())))) {
    return nullptr;
  }
  return face;
}

// The default value of a key below HKEY_CLASSES_ROOT.
std::optional<std::u16string> ClassesValue(const std::u16string& path) {
  const std::optional<RegKey> key = RegKey::Open(HKEY_CLASSES_ROOT, path);
  return key ? key->ReadString(u"") : std::nullopt;
}

// Compares resolved paths, so "/opt/suite/./bin" and "/opt/suite/bin" are the same and symbolic
// links are followed. A path that cannot be resolved counts as different, which makes
// IsSuiteApplet refuse.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  const std::filesystem::path first = std::filesystem::weakly_canonical(a, error);
  if (error) return false;
  const std::filesystem::path second = std::filesystem::weakly_canonical(b, error);
  return !error && first == second;
}

}  // namespace

// `desktop` is copied into desktop_ first and moved into table_ last. This relies on desktop_
// being declared before table_ in the class, since members are initialised in that order.
ToolLauncher::ToolLauncher(ToolDesktop desktop, std::filesystem::path suite_folder)
    : desktop_(desktop),
      suite_folder_(std::move(suite_folder)),
      table_(std::move(desktop), ToolCommandTable::Options{}) {}

bool ToolLauncher::Kick(const ToolRequest& request) {
  if (request.progid == kDictionaryBrowser) return SUCCEEDED(LookUp(request));
  if (request.progid == kAssistant) return SUCCEEDED(StartAssistant(request));
  if (request.progid == kToolsCall) {
    table_.Run(request.command, request.text, request.pair);
    return true;
  }
  if (!IsSuiteApplet(request.progid)) return false;
  // The roads go from the newer interfaces to the older one. An applet that is created but fails
  // the command is also tried by the next road.
  if (SUCCEEDED(CommandApplet(request))) return true;
  if (SUCCEEDED(CommandOldApplet(request))) return true;
  const std::optional<std::filesystem::path> server = FindServerFile(request.progid);
  // A ProgID admitted by its table entry alone may have no server file, so the file is checked
  // here although IsSuiteApplet passed.
  if (!server || !desktop_.start_program) return false;
  // The text is one argument of its own: no shell ever reads it.
  (void)desktop_.start_program(server->string(), {"/reuse", "/kw", ToUtf8(request.text)});
  return true;
}

bool ToolLauncher::IsSuiteApplet(std::u16string_view progid) const {
  if (progid.empty()) return false;
  if (table_.NamesApplet(progid)) return true;
  const std::optional<std::filesystem::path> server = FindServerFile(progid);
  // The file must lie directly in the suite folder: with "/opt/suite", "/opt/suite/tool" passes
  // and "/opt/suite/sub/tool" does not.
  return server && SameFolder(server->parent_path(), suite_folder_);
}

std::optional<std::filesystem::path> ToolLauncher::FindServerFile(std::u16string_view progid) {
  // Two lookups are chained: the ProgID's key gives the class id, and the class id's key gives the
  // server file.
  const std::optional<std::u16string> clsid = ClassesValue(std::u16string(progid) + u"\\CLSID");
  if (!clsid || clsid->empty()) return std::nullopt;
  std::optional<std::u16string> file = ClassesValue(u"CLSID\\" + *clsid + u"\\LocalServer32");
  // Read only when LocalServer32 has no value at all. An empty LocalServer32 value counts as
  // present and ends the search without a file.
  if (!file) file = ClassesValue(u"CLSID\\" + *clsid + u"\\InprocServer32");
  if (!file || file->empty()) return std::nullopt;
  // Taken as it stands: a quoted value or one with arguments names no file.
  std::filesystem::path path(ToUtf8(*file));
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path;
}

HRESULT ToolLauncher::LookUp(const ToolRequest& request) {
  // The member is set only after a successful creation, so a failed one is tried again at the next
  // request.
  if (!helper_) {
    ComPtr<IXlateHelper8> helper;
    const HRESULT hr = CreateByProgId(kHelper, CLSCTX_ALL, IID_IXlateHelper8, &helper);
    if (FAILED(hr)) return hr;
    helper_ = std::move(helper);
  }
  LONG supported = 0;
  // What the helper answers is its own business: the request was handed on.
  (void)helper_->LookupStringWithEngineAndPrefs(
      Bstr(request.pair).Get(), Bstr(request.style).Get(), Bstr(request.text).Get(), 0,
      Bstr(kProductTitle).Get(), Bstr(kProductTitle).Get(), &supported);
  return S_OK;
}

// `ask` stores a window id through its pointer and returns an HRESULT. A failure ends the wait
// quietly, because the applet has already taken the command. The pause comes before the first
// look, so even a window that is ready waits one interval.
template <typename Ask>
void ToolLauncher::BringForwardWhenShown(Ask ask) {
  for (int poll = 0; poll < kPolls; ++poll) {
    if (desktop_.pause) desktop_.pause(kAppletPoll);
    LONG window = 0;
    if (FAILED(ask(&window))) return;
    if (window != 0) {
      if (desktop_.bring_forward) desktop_.bring_forward(static_cast<std::uint32_t>(window));
      return;
    }
  }
}

HRESULT ToolLauncher::StartAssistant(const ToolRequest& request) {
  ComPtr<IDispatch> object;
  HRESULT hr = CreateByProgId(kAssistant, CLSCTX_ALL, IID_IDispatch, &object);
  if (FAILED(hr)) return hr;
  const ComPtr<ITranslationAssistant> assistant =
      Ask<ITranslationAssistant>(object.Get(), IID_ITranslationAssistant);
  if (!assistant) return E_FAIL;
  // Bounded, as every other wait here: a window that does not show within
  // the polls is left alone.
  for (int poll = 0; poll < kPolls; ++poll) {
    if (desktop_.pause) desktop_.pause(kAssistantPoll);
    LONG window = 0;
    hr = assistant->GetHwnd(&window);
    // A failing GetHwnd ends the request before the text is sent. Running out of polls does not:
    // the command is then sent without a window having been brought forward.
    if (FAILED(hr)) return hr;
    if (window != 0) {
      if (desktop_.bring_forward) desktop_.bring_forward(static_cast<std::uint32_t>(window));
      break;
    }
  }
  const Bstr pair(request.pair);
  const Bstr style(request.style);
  const Bstr text(request.text);
  if (request.command == 1) return assistant->LookUp(pair.Get(), style.Get(), text.Get());
  if (request.command == 0) return assistant->Translate(pair.Get(), style.Get(), text.Get());
  // A command other than 0 and 1 sends no text; creating the assistant and showing its window was
  // the whole request.
  return S_OK;
}

HRESULT ToolLauncher::CommandApplet(const ToolRequest& request) {
  ComPtr<IDispatch> object;
  HRESULT hr = CreateByProgId(request.progid, CLSCTX_ALL, IID_IDispatch, &object);
  if (FAILED(hr)) return hr;
  const Bstr text(request.text);
  const Bstr pair(request.pair);
  ComPtr<IPellamAppletInterface> applet;
  // The newer interface is preferred because CommandEx also carries the style, which Command has
  // no parameter for.
  if (auto newer = Ask<IPellamAppletInterface2>(object.Get(), IID_IPellamAppletInterface2)) {
    hr = newer->CommandEx(request.command, text.Get(), pair.Get(), Bstr(request.style).Get());
    // The wait below calls GetHwnd through `applet` for both interfaces. The move empties `newer`,
    // so it has to follow the CommandEx call.
    applet = std::move(newer);
  } else if ((applet = Ask<IPellamAppletInterface>(object.Get(), IID_IPellamAppletInterface))) {
    hr = applet->Command(request.command, text.Get(), pair.Get());
  } else {
    return E_FAIL;
  }
  if (FAILED(hr)) return hr;
  // The result stays S_OK even when no window appears, so Kick does not send the same command
  // again by an older road.
  BringForwardWhenShown([&](LONG* window) { return applet->GetHwnd(window); });
  return S_OK;
}

HRESULT ToolLauncher::CommandOldApplet(const ToolRequest& request) {
  ComPtr<IOlderApplet> applet;
  // Asks only for a server in its own process, unlike CommandApplet. The older Command takes
  // neither pair nor style, so both are dropped.
  HRESULT hr = CreateByProgId(request.progid, CLSCTX_LOCAL_SERVER, IID_IOlderApplet, &applet);
  if (FAILED(hr)) return hr;
  hr = applet->Command(request.command, Bstr(request.text).Get());
  if (FAILED(hr)) return hr;
  // The window interface is optional; without it the command still counts as taken, and there is
  // no wait.
  if (auto window = Ask<IOlderAppletWindow>(applet.Get(), IID_IOlderAppletWindow)) {
    BringForwardWhenShown([&](LONG* id) { return window->GetHwnd(id); });
  }
  return S_OK;
}

}  // namespace pellam::tools::browser
