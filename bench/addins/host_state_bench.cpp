// What the add-in manager's window does once a second: the state bits of
// every Office host entry, of each application, of Ichitaro, Acrobat,
// Reader and the browser context menu, on a machine where Office 2016 and
// 2003, Ichitaro and Acrobat are registered. Beside it, the floor: the
// same number of bare registry key opens, and the process-list walk a
// running-host check makes. Run under scripts/sandbox:
//   scripts/sandbox build/bench/addin_host_state_bench
#include <benchmark/benchmark.h>

#include <fstream>

#include "addins/addin_configuration.h"
#include "addins/host_state.h"
#include "addins/running_hosts.h"
#include "platform/registry/reg_key.h"
#include "platform/sys/process_list.h"
#include "platform/text/utf.h"

namespace pellam::addins {
namespace {

const std::string kConfig = "SOFTWARE\\Halvorn_Corp\\PellamV21\\AddinManager\\";

void Set(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
  if (auto k = RegKey::Create(root, ToUtf16(key)))
    (void)k->WriteString(ToUtf16(name), ToUtf16(value));
}

// A machine with hosts registered; the configuration read from it.
const AddinConfiguration& Machine() {
  static const AddinConfiguration config = [] {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "addin-bench";
    std::filesystem::create_directories(folder / "plug_ins");
    for (const char* file : {"WINWORD.EXE", "TARO30.EXE", "ACROBAT.EXE", "plug_ins/P21.api"}) {
      std::ofstream(folder / file) << "x";
    }
    int clsid = 0;
    auto progid = [&](const std::string& name, const std::string& server) {
      char id[64];
      std::snprintf(id, sizeof id, "{0000BE7C-0000-4000-8000-%012X}", ++clsid);
      Set(HKEY_LOCAL_MACHINE, "Software\\Classes\\" + name + "\\CLSID", "", id);
      Set(HKEY_LOCAL_MACHINE, std::string("Software\\Classes\\CLSID\\") + id + "\\LocalServer32",
          "", server);
    };
    for (const char* app : {"Word", "Excel", "Outlook", "PowerPoint"}) {
      const std::string a = app;
      for (const char* v : {"2016", "2013", "2010", "2007", "2003", "2002", "2000"}) {
        Set(HKEY_LOCAL_MACHINE, kConfig + "ProgIDInformation", a + v + "ProgID",
            a + ".Application." + v);
        Set(HKEY_LOCAL_MACHINE, kConfig + "FileInformation", a + v, "P21" + a + v);
      }
      for (const char* v : {"2013", "2010", "2007", "2003", "2002", "2000"}) {
        Set(HKEY_LOCAL_MACHINE, kConfig + "ProgIDInformation", a + v + "AddinProgID",
            "P21" + a + v + ".Connect");
      }
      progid(a + ".Application.2016", "/nowhere");
      progid(a + ".Application.2003", (folder / "WINWORD.EXE").string());
    }
    Set(HKEY_LOCAL_MACHINE, kConfig + "ProgIDInformation", "Taro30ProgID", "JXW.Application.30");
    progid("JXW.Application.30", (folder / "TARO30.EXE").string());
    Set(HKEY_LOCAL_MACHINE, kConfig + "FileInformation", "Taro", "P21Taro");
    Set(HKEY_LOCAL_MACHINE, kConfig + "FileInformation", "AdobeAcrobatApi", "P21.api");
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Adobe\\Adobe Acrobat\\DC\\InstallPath", "", folder.string());
    return ReadAddinConfiguration(folder.string());
  }();
  return config;
}

void BM_RefreshAllStates(benchmark::State& state) {
  const AddinConfiguration& config = Machine();
  const AddinProfile profile;
  const HostState hosts(config, profile, false);
  for (auto _ : state) {
    int all = 0;
    for (int host = kFirstHost; host <= kLastHost; ++host) all |= hosts.EntryState(host);
    for (OfficeApp app : kOfficeApps) all |= hosts.AppState(app);
    all |= hosts.TaroState() | hosts.AcrobatState(-1) | hosts.ReaderState(-1) |
           hosts.ContextMenuState();
    benchmark::DoNotOptimize(all);
  }
}
BENCHMARK(BM_RefreshAllStates)->Unit(benchmark::kMillisecond);

// The floor: 64 opens and reads of an existing key, the order of the
// lookups one refresh makes.
void BM_RegistryOpenFloor(benchmark::State& state) {
  Machine();
  const std::u16string key = ToUtf16(kConfig + "ProgIDInformation");
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) {
      auto k = RegKey::Open(HKEY_LOCAL_MACHINE, key);
      benchmark::DoNotOptimize(k->ReadString(u"Word2016ProgID"));
    }
  }
}
BENCHMARK(BM_RegistryOpenFloor)->Unit(benchmark::kMillisecond);

// One running-host check: the process list walked once.
void BM_RunningHostCheck(benchmark::State& state) {
  for (auto _ : state) {
    bool readable = false;
    benchmark::DoNotOptimize(IsProcessRunning("WINWORD.EXE", readable));
  }
  state.counters["processes"] = static_cast<double>(ListProcesses()->size());
}
BENCHMARK(BM_RunningHostCheck)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellam::addins
