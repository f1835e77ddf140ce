// The ids of the batch translator's window texts (texts/*.txt, embedded with
// pellam_add_program_texts and read through the framework's UiText in the
// current UI language), and Text, which reads one as a QString.
//
// Constants; Text on any thread. Not guaranteed: a text for an id missing
// from a table (it reads as empty).
#pragma once

#include <QString>

namespace pellam::batch {

namespace vantrel_text {
// Text receives only the number, so two names with the same value would show the same text, and
// the compiler would not object. The values rise down the list with gaps between groups; a new id
// needs a value that no other name here has.
inline constexpr int kTitle = 21000;
inline constexpr int kRemain = 21001;
inline constexpr int kTranslatingCaption = 21002;
inline constexpr int kStart = 21003;
inline constexpr int kStop = 21004;
inline constexpr int kAddFiles = 21005;
inline constexpr int kAddFolder = 21006;
inline constexpr int kPrefs = 21007;
inline constexpr int kExit = 21008;
// The column ids run without a gap from 21010 to 21015, so a further column has to take 21016 or
// later, before the output group starts at 21020.
inline constexpr int kColumnFileName = 21010;
inline constexpr int kColumnEngine = 21011;
inline constexpr int kColumnStyle = 21012;
inline constexpr int kColumnOutput = 21013;
inline constexpr int kColumnStatus = 21014;
inline constexpr int kColumnSize = 21015;
// The output forms have their own ids here, in the menu (21038 to 21040) and among the kFormat
// names (21112 to 21114), so a change of wording has to be made for each. Only this group has a
// Tmx entry.
inline constexpr int kOutputSame = 21020;
inline constexpr int kOutputText = 21021;
inline constexpr int kOutputWorkspace = 21022;
inline constexpr int kOutputTmx = 21023;
inline constexpr int kSize = 21024;
inline constexpr int kDropText = 21025;
inline constexpr int kMenuFile = 21030;
// A menu entry does not share its id with the similar window text: this is 21031 while kAddFiles
// is 21005, and kMenuStop is 21045 while kStop is 21004. Rewording one leaves the other as it was.
inline constexpr int kMenuAddFiles = 21031;
inline constexpr int kMenuAddFolder = 21032;
inline constexpr int kMenuExit = 21033;
inline constexpr int kMenuEdit = 21034;
inline constexpr int kMenuDirection = 21035;
inline constexpr int kMenuStyle = 21036;
inline constexpr int kMenuOutput = 21037;
inline constexpr int kMenuOutputSame = 21038;
inline constexpr int kMenuOutputText = 21039;
inline constexpr int kMenuOutputWorkspace = 21040;
inline constexpr int kMenuRemove = 21041;
inline constexpr int kMenuTranslate = 21042;
inline constexpr int kMenuTranslateAll = 21043;
inline constexpr int kMenuTranslateSelected = 21044;
inline constexpr int kMenuStop = 21045;
inline constexpr int kMenuOptions = 21046;
inline constexpr int kMenuPreferences = 21047;
inline constexpr int kMenuEditStyle = 21048;
inline constexpr int kMenuSharedOptions = 21049;
inline constexpr int kMenuShowErrorLog = 21050;
inline constexpr int kMenuHelp = 21051;
inline constexpr int kMenuHelpTopics = 21052;
inline constexpr int kMenuAbout = 21053;
// The menu ids fill 21030 to 21053 and these two follow directly, so an added menu entry can't
// continue at 21054; 21056 to 21059 are unused before kQuitQuestion.
inline constexpr int kFirstEngine = 21054;
inline constexpr int kFirstStyle = 21055;
inline constexpr int kQuitQuestion = 21060;
inline constexpr int kSelectFolder = 21061;
inline constexpr int kFilterReadable = 21062;
inline constexpr int kFilterText = 21063;
inline constexpr int kFilterWeb = 21064;
inline constexpr int kErrorLogCaption = 21070;
inline constexpr int kItemNoMatch = 21071;
inline constexpr int kPageNotRead = 21072;
inline constexpr int kAboutText = 21073;
// The numbers jump from 21073 to 21100 here, then restart at 21110, 21130 and 21140 for the three
// page groups.
inline constexpr int kSheetCaption = 21100;
inline constexpr int kSheetOk = 21101;
inline constexpr int kSheetCancel = 21102;
inline constexpr int kGeneralPage = 21110;
inline constexpr int kOutputFormatGroup = 21111;
inline constexpr int kFormatSame = 21112;
inline constexpr int kFormatText = 21113;
inline constexpr int kFormatWorkspace = 21114;
inline constexpr int kStartAtOnce = 21115;
inline constexpr int kOpenResult = 21116;
inline constexpr int kSaveInFolder = 21117;
inline constexpr int kBrowseFolder = 21118;
inline constexpr int kDefaultFolder = 21119;
inline constexpr int kIllegalFolder = 21120;
inline constexpr int kSelectOutputFolder = 21121;
inline constexpr int kErrorPage = 21130;
inline constexpr int kOnErrors = 21131;
inline constexpr int kWritePartial = 21132;
inline constexpr int kAppendErrors = 21133;
inline constexpr int kErrorsShown = 21134;
inline constexpr int kShowWarnings = 21135;
inline constexpr int kHtmlPage = 21140;
inline constexpr int kHtmlIntro = 21141;
inline constexpr int kHtmlAdd = 21142;
inline constexpr int kHtmlDelete = 21143;
inline constexpr int kHtmlExtension = 21144;
inline constexpr int kHtmlFactory = 21145;
inline constexpr int kHtmlFactoryQuestion = 21146;
// Highest id in the list; numbers from 21151 up clash with no name here.
inline constexpr int kSettingsNotStored = 21150;
}  // namespace vantrel_text

// The text of `id` in the current UI language.
QString Text(int id);

}  // namespace pellam::batch
