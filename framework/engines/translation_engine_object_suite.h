// TranslationEngineObjectSuite: one engine's specification and the objects
// started from it on demand: the engine server object and the preferences
// object set on it. A failure while starting leaves neither, so the next
// request starts afresh. It also opens the editors that the specification
// names on a file; an editor already open on the file is only shown.
//
// Threading: the user-interface thread that made it; the engine objects are
// objects of another process, called synchronously. Not guaranteed: the
// engine server is still running when a held object is used.
#pragma once

#include <filesystem>

#include "framework/engines/engine_specification.h"
#include "platform/com/com_ptr.h"

namespace pellam::framework {

class TranslationEngineObjectSuite {
 public:
  TranslationEngineObjectSuite() = default;
  explicit TranslationEngineObjectSuite(EngineSpecification specification);
  // A suite on objects the caller already has (each may be null). Without a
  // specification object the engine's own is taken; a failure there leaves
  // the specification empty.
  TranslationEngineObjectSuite(ComPtr<IDispatch> engine, ComPtr<IDispatch> preferences,
                               ComPtr<IDispatch> specification);

  const EngineSpecification& specification() const { return specification_; }
  bool HasEngineObjects() const { return engine_ && preferences_; }

  // The engine, started from the specification with its default preferences
  // set on it when either is missing. Raises
  // TranslationEngineCreationErrorCannotBeStarted when no engine comes back,
  // TranslationPreferencesCreationErrorCannotBeStarted when no preferences
  // come back, HresultException for a failing call.
  ComPtr<IDispatch> GetEngine();
  // The preferences object, starting the engine when there is none.
  ComPtr<IDispatch> GetPreferences();
  // The engine's preferences editor, made once and handed the preferences.
  // Raises TranslationPreferencesCreationErrorNotSupported when the engine
  // names none (or only a version suffix, ".1"), ...CannotBeFound when its ProgID names no class,
  // ...CannotBeStarted when it cannot be created, HresultException when it
  // refuses the preferences (then it is not kept).
  ComPtr<IDispatch> GetPreferencesEditor();

  // The engine's user-dictionary editor, or its example-sentence editor
  // (chosen by the file's suffix for ".zdmej"/".zdmje"), open on `file` and
  // shown. Raises AppletCreationErrorCannotBeFound when the ProgID names no
  // class, AppletCreationErrorCannotBeStarted when it cannot be created,
  // HresultException for a failing call.
  ComPtr<IDispatch> StartUserDictionaryEditor(const std::filesystem::path& file);
  ComPtr<IDispatch> StartTmaEditor(const std::filesystem::path& file);

  // Drops the engine and its preferences; the specification stays.
  void ResetEngineObjects();
  // Drops the preferences only: the next GetEngine asks for fresh defaults.
  void DropPreferences() { preferences_.reset(); }

 private:
  EngineSpecification specification_;
  ComPtr<IDispatch> engine_;
  ComPtr<IDispatch> preferences_;
  ComPtr<IDispatch> preferences_editor_;
};

}  // namespace pellam::framework
