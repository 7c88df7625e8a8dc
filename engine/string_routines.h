// The string routine set: 32 text routines for scripts (case, comparison, searching,
// cutting, filling, replacing, and the hexadecimal, Base64, URL and HTML encodings). Every
// engine carries one, asked right after the system set.
#pragma once

#include <string>

#include "engine/routine_registry.h"

namespace zuv {

// Every handler takes the routine name as called (unused here) and the arguments; handlers are
// private, so scripts reach them only through the registry.
class TzuvIIStrUtils_cpII : public Tzuv_cpI_InstructionInterface {
 public:
  // pData is kept as the set's data (the engine passes its parser); no routine reads it.
  explicit TzuvIIStrUtils_cpII(void* pData = nullptr);
  ~TzuvIIStrUtils_cpII() override;

  // Clears the registry and registers the 32 routines; the constructor calls it, and a set
  // deriving from this one calls it first in its own override.
  void PopulateLists() override;

 private:
  using Self = TzuvIIStrUtils_cpII;
  // Uppercase and LowerCase map ASCII letters only; SameText compares without regard to ASCII
  // case.
  std::string Uppercase(const std::string& n, const TStringList& p);
  std::string SameText(const std::string& n, const TStringList& p);
  // Takes (text, pad character, target length, "left" or "right").
  std::string Pad(const std::string& n, const TStringList& p);
  // Does the same as ReplaceText.
  std::string StringReplace(const std::string& n, const TStringList& p);
  std::string Trim(const std::string& n, const TStringList& p);
  std::string LowerCase(const std::string& n, const TStringList& p);
  std::string ContainsStr(const std::string& n, const TStringList& p);
  std::string ContainsText(const std::string& n, const TStringList& p);
  // The Starts and Ends routines take the affix first and the text second.
  std::string StartsStr(const std::string& n, const TStringList& p);
  std::string StartsText(const std::string& n, const TStringList& p);
  std::string EndsStr(const std::string& n, const TStringList& p);
  std::string EndsText(const std::string& n, const TStringList& p);
  // LeftStr, RightStr and MidStr count characters, not bytes.
  std::string LeftStr(const std::string& n, const TStringList& p);
  std::string RightStr(const std::string& n, const TStringList& p);
  std::string ZipCleanup(const std::string& n, const TStringList& p);
  std::string MidStr(const std::string& n, const TStringList& p);
  std::string ReplaceStr(const std::string& n, const TStringList& p);
  std::string ReplaceText(const std::string& n, const TStringList& p);
  std::string ReverseStr(const std::string& n, const TStringList& p);
  std::string DupeStr(const std::string& n, const TStringList& p);
  // PosEx, ReadStrPos, StuffStr and StringLength count 1-based UTF-16 units.
  std::string PosEx(const std::string& n, const TStringList& p);
  std::string ReadStrPos(const std::string& n, const TStringList& p);
  std::string StuffStr(const std::string& n, const TStringList& p);
  std::string StringLength(const std::string& n, const TStringList& p);
  std::string HexStringEncode(const std::string& n, const TStringList& p);
  std::string HexStringDecode(const std::string& n, const TStringList& p);
  std::string Base64Encode(const std::string& n, const TStringList& p);
  std::string Base64Decode(const std::string& n, const TStringList& p);
  std::string HTTPEncode(const std::string& n, const TStringList& p);
  std::string HTTPDecode(const std::string& n, const TStringList& p);
  std::string HTMLEncode(const std::string& n, const TStringList& p);
  std::string HTMLDecode(const std::string& n, const TStringList& p);
};

}  // namespace zuv
