/*
 * Builds the pieces of a TMX file as UTF-16 strings and leaves writing them to the caller. The
 * constructor turns both language names into codes and escapes them once as attribute values, so
 * Header and Units can paste them between quotes as they are. Header opens the tmx and body
 * elements and only kClosing ends them, so the pieces must be joined as Header, then Units for
 * each batch, then kClosing. The two codes are the only state, and neither method changes them.
 */
#include "batch/documents/tmx_writer.h"

#include <cstdio>

#include "platform/text/char_class.h"
#include "platform/text/utf.h"
#include "platform/xml/xml_writer.h"

namespace pellam::batch {
namespace {

// The product named at the head of the creationtool attribute.
constexpr std::u16string_view kProductName = u"Pellam";

// Returns a view into the caller's text and copies nothing. Text made of spaces alone comes back
// empty, and its unit is then written with an empty seg rather than skipped.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::u16string_view TmxLanguageCode(std::u16string_view language) {
  struct Code {
    std::u16string_view name;
    std::u16string_view code;
  };
  static constexpr Code kCodes[] = {
      {u"English", u"EN-US"},  {u"Japanese", u"JA"}, {u"Spanish", u"es"},  {u"Arabic", u"ar"},
      {u"French", u"fr"},      {u"German", u"de"},   {u"PigLatin", u"EP"}, {u"ChineseS", u"zh-CN"},
      {u"ChineseT", u"zh-TW"}, {u"Russian", u"ru"},  {u"Italian", u"it"},  {u"Portuguese", u"pt"},
  };
  // The match is exact and case-sensitive: "japanese" falls through to "en".
  for (const Code& code : kCodes)
    if (code.name == language) return code.code;
  return u"en";
}

std::u16string FormatTmxDate(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  // tm counts years from 1900 and months from 0, hence the two additions: time 0 gives
  // 19700101T000000Z.
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return ToUtf16(text);
}

std::u16string EscapeXmlText(std::u16string_view text, bool attribute) {
  std::u16string escaped;
  XmlWriter::AppendEscaped(escaped, text, attribute, XmlWriter::Uncarried::kReplace);
  return escaped;
}

TmxWriter::TmxWriter(std::u16string_view source_language, std::u16string_view target_language)
    : source_code_(EscapeXmlText(TmxLanguageCode(source_language), true)),
      target_code_(EscapeXmlText(TmxLanguageCode(target_language), true)) {}

std::u16string TmxWriter::Header(std::time_t now) const {
  std::u16string header =
      u"<?xml version=\"1.0\" ?>\r\n"
      u"<!DOCTYPE tmx SYSTEM \"tmx11.dtd\">\r\n"
      u"<tmx version=\"1.1\">\r\n"
      u"<header\r\n"
      u"\t creationtool=\"";
  header += kProductName;
  header +=
      u" TMX Maker for Windows\"\r\n"
      u"\t creationtoolversion=\"Edition 6 Build 438\"\r\n"
      u"\t segtype=\"sentence\"\r\n"
      u"\t o-tmf=\"TW4Win 2.0 Format\"\r\n"
      u"\t adminlang=\"EN-US\"\r\n"
      u"\t srclang=\"";
  // The same string labels the first tuv of every unit, so srclang and the units' source language
  // cannot differ.
  header += source_code_;
  header +=
      u"\"\r\n"
      u"\t datatype=\"rtf\"\r\n"
      u"\t creationdate=\"";
  header += FormatTmxDate(now);
  header +=
      u"\"\r\n"
      u"\t creationid=\"MT!\"\r\n"
      u">\r\n"
      u"<prop type=\"RTFFontTable\">\r\n"
      u"</prop>\r\n"
      u"</header>\r\n"
      u"<body>\r\n";
  return header;
}

std::u16string TmxWriter::Units(const std::vector<TranslatedSentence>& sentences) const {
  constexpr auto kReplace = XmlWriter::Uncarried::kReplace;
  // The markup of a unit takes some 110 units besides its texts.
  std::size_t size = 0;
  // The sum is only a reservation. Escaping can lengthen a text beyond it, and the string then
  // grows by itself.
  for (const TranslatedSentence& sentence : sentences)
    size += 128 + sentence.source.size() + sentence.translation.size();
  std::u16string units;
  units.reserve(size);
  for (const TranslatedSentence& sentence : sentences) {
    units += u"<tu creationid=\"MT!\">\r\n<tuv lang=\"";
    units += source_code_;
    units += u"\">\r\n<seg>";
    XmlWriter::AppendEscaped(units, Trim(sentence.source), false, kReplace);
    units += u"</seg>\r\n</tuv>\r\n<tuv lang=\"";
    units += target_code_;
    units += u"\">\r\n<seg>";
    XmlWriter::AppendEscaped(units, Trim(sentence.translation), false, kReplace);
    units += u"</seg>\r\n</tuv>\r\n</tu>\r\n\r\n";
  }
  return units;
}

}  // namespace pellam::batch
