// The registry calls the suite's code makes, with their system names and
// answers: open, create, query, set, enumerate, delete and watch keys of
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT. Text is UTF-16.
//
// HKEY_CLASSES_ROOT is the merged view of both hives' "Software\Classes": a
// read finds the per-user key or value first; a write goes to the per-machine
// hive unless the key exists only in the per-user hive; a delete removes the
// key from both hives. Handles may be used from any thread; a handle must not
// be closed while another thread is still using it. Class names and security
// descriptors are not kept.
#pragma once

#include <cstdint>

#include "platform/base/win_error.h"
#include "platform/base/win_types.h"
#include "platform/sys/handle.h"

struct HKEY__ {
  virtual ~HKEY__() = default;
};
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr DWORD REG_NOTIFY_CHANGE_NAME = 0x1;
inline constexpr DWORD REG_NOTIFY_CHANGE_ATTRIBUTES = 0x2;
inline constexpr DWORD REG_NOTIFY_CHANGE_LAST_SET = 0x4;
inline constexpr DWORD REG_NOTIFY_CHANGE_SECURITY = 0x8;

// Every call answers ERROR_SUCCESS or a Win32 error code. A missing key or
// value is ERROR_FILE_NOT_FOUND; a handle whose key was deleted meanwhile is
// ERROR_KEY_DELETED; a store that cannot be read or written is ERROR_CANTREAD
// or ERROR_CANTWRITE.
LSTATUS RegOpenKeyEx(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyEx(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name, DWORD options,
                       REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result,
                       DWORD* disposition);
LSTATUS RegCloseKey(HKEY key);
// With `data` null and `data_size` set, answers the size. A buffer too small
// answers ERROR_MORE_DATA with the size needed in *data_size.
LSTATUS RegQueryValueEx(HKEY key, LPCWSTR value_name, DWORD* reserved, DWORD* type, BYTE* data,
                        DWORD* data_size);
LSTATUS RegSetValueEx(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                      DWORD data_size);
// Subkeys are enumerated in name order ignoring case, values in the order
// they were first set. Past the end: ERROR_NO_MORE_ITEMS. *name_size is in
// characters: the buffer's size in, the name's length without its NUL out.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, DWORD* name_size, DWORD* reserved,
                     LPWSTR class_name, DWORD* class_size, FILETIME* last_write_time);
LSTATUS RegEnumValue(HKEY key, DWORD index, LPWSTR value_name, DWORD* value_name_size,
                     DWORD* reserved, DWORD* type, BYTE* data, DWORD* data_size);
LSTATUS RegDeleteValue(HKEY key, LPCWSTR value_name);
// Refused with ERROR_ACCESS_DENIED while the key has subkeys.
LSTATUS RegDeleteKey(HKEY key, LPCWSTR sub_key);
// Deletes the subkey with everything below it; with `sub_key` null, the
// key's values and subkeys but not the key.
LSTATUS RegDeleteTree(HKEY key, LPCWSTR sub_key);
// Lengths are in characters without the NUL, except max_value_size in bytes.
LSTATUS RegQueryInfoKey(HKEY key, LPWSTR class_name, DWORD* class_size, DWORD* reserved,
                        DWORD* sub_keys, DWORD* max_sub_key_size, DWORD* max_class_size,
                        DWORD* values, DWORD* max_value_name_size, DWORD* max_value_size,
                        DWORD* security_descriptor_size, FILETIME* last_write_time);
// Signals `event` once, at the next change of the key (or of any key below
// it, with `watch_subtree`) of a kind in `filter` (REG_NOTIFY_CHANGE_NAME,
// REG_NOTIFY_CHANGE_LAST_SET), made by this or any other process; also when
// the key is deleted or its handle closed. Without `asynchronous`, waits for
// that change instead.
LSTATUS RegNotifyChangeKeyValue(HKEY key, BOOL watch_subtree, DWORD filter, HANDLE event,
                                BOOL asynchronous);
