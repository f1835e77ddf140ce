// What the add-in manager's information dialogs list: the supported host
// applications with what was detected and registered, and the add-in files
// with their names and versions. Computed here, shown by the windows.
//
// Linux programs and libraries carry no version resource, so every add-in
// file is described by its modification time and size (or "不明" when it
// cannot be read). The document's thread; reads only (GetTaroState records
// its result in the profile, as every refresh does).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "addins/addin_document.h"

namespace pellam::addins {

struct SupportedApplication {
  std::string name;
  int state = 0;  // bit 0 detected, bit 1 registered
};

// Office 2019 to 2010 (Word to PowerPoint, only with a configured ProgID),
// Ichitaro 2020 to 2017 (configured ones), and the five Acrobat rows.
std::vector<SupportedApplication> SupportedApplications(const AddinDocument& document);

// The three columns of each row: the name, "検出" or "----", "登録済" or
// "----". Among the Ichitaro rows only the first detected and registered
// one shows "登録済".
std::vector<std::array<std::string, 3>> SupportedApplicationTexts(
    const std::vector<SupportedApplication>& rows);

struct AddinFileRow {
  std::string target;   // "Word2010", ..., "一太郎", "Adobe Acrobat", "Adobe Reader"
  std::string file;     // the configured file name
  std::string name;     // "%y/%m/%d %H:%M:%S" of its modification, or "不明"
  std::string version;  // "<size> バイト", or "不明"
};

std::vector<AddinFileRow> AddinFileRows(const AddinConfiguration& config);

// HKLM ProductInfo "ProductName"; empty when it does not read.
std::string ReadProductName();

}  // namespace pellam::addins
