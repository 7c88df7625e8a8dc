#include "upvex/gui/upload_routines.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>

#include "engine/engine.h"
#include "foundation/general.h"
#include "foundation/settings.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "toolkit/page_control.h"
#include "toolkit/web_browser.h"
#include "upvex/gui/carrier_settings.h"
#include "upvex/gui/main_window.h"
#include "upvex/gui/message_pump.h"
#include "upvex/gui/request_bridge.h"

namespace zuv {

namespace {


constexpr std::string_view kRoutinesLogPrefix = "(iiupvex_cpi) ";
// How long CopyBrowser waits for a busy browser before it opens the page as it stands.
constexpr std::chrono::seconds kCopyBrowserWait{30};

// The first component of the form of type T whose name matches (ASCII case ignored).
template <class T>
T* FindOwned(tk::TForm* form, std::string_view name) {
  if (!form) return nullptr;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    auto* component = dynamic_cast<T*>(form->Components(i));
    if (component && tk::SameName(component->Name(), name)) return component;
  }
  return nullptr;
}

// Every "%13%" and CR LF of the text as "<BR>", appended to out.
void AppendWithLineBreaks(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 4) == "%13%") {
      out += "<BR>";
      i += 4;
    } else if (text.substr(i, 2) == "\r\n") {
      out += "<BR>";
      i += 2;
    } else {
      out += text[i++];
    }
  }
}

char LowerAsciiLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where `key` (lower case) stands in the text from `from` on, ASCII letter case ignored; npos
// when nowhere. A page can be as large as an answer: it is searched where it is.
std::size_t FindIgnoringCase(std::string_view text, std::string_view key, std::size_t from = 0) {
  if (from > text.size()) return std::string_view::npos;
  const auto at = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), key.begin(),
                              key.end(), [](char a, char b) { return LowerAsciiLetter(a) == b; });
  return at == text.end() ? std::string_view::npos : static_cast<std::size_t>(at - text.begin());
}

// True when the page names UTF-8 as its charset (a meta tag or an XML declaration).
bool DeclaresUtf8(std::string_view page) {
  for (std::string_view key : {"charset", "encoding"}) {
    for (std::size_t at = FindIgnoringCase(page, key); at != std::string_view::npos;
         at = FindIgnoringCase(page, key, at + 1)) {
      std::size_t i = at + key.size();
      while (i < page.size() && (page[i] == ' ' || page[i] == '=' || page[i] == '"' || page[i] == '\''))
        ++i;
      // "utf-8" as the whole five characters, or "utf8" as their first four.
      const std::string_view value = page.substr(i, 5);
      if (platform::utf8::SameTextAscii(value, "utf-8") ||
          platform::utf8::SameTextAscii(value.substr(0, 4), "utf8"))
        return true;
    }
  }
  return false;
}

// Whether the browser engine's own log lines are wanted: in debug mode, also when the run
// switches it on at its start (the window's rule), since the first page may start the engine
// before the window has read that switch.
bool BrowserEngineLoggingWanted() {
  if (TransformerDebugMode()) return true;
  try {
    return TransformerDebugAtStart();
  } catch (const std::exception&) {
    return false;  // a switch that reads as no truth value leaves debug mode off, as the window does
  }
}

}  // namespace

TUpvexInterface::TUpvexInterface(tk::TForm* form)
    : TUIInsInterface(form), FSettings(std::make_unique<TSettingsObj>()) {
  Log("Create");
  PopulateLists();
  tk::SetBrowserEngineLogging(BrowserEngineLoggingWanted);
}

TUpvexInterface::~TUpvexInterface() { Log("Destroy"); }

void TUpvexInterface::PopulateLists() {
  TUIInsInterface::PopulateLists();
  static constexpr std::array<TRoutineDef<Self>, 12> kRoutines{{
      {"LoadCarrierList", 3, &Self::LoadCarrierList},
      {"LoadSettings", 3, &Self::LoadSettings},
      {"LoadDefaults", 3, &Self::LoadDefaults},
      {"SaveSettings", 3, &Self::SaveSettings},
      {"SaveSettingsVARS", 3, &Self::SaveSettingsVARS},
      {"ClearSettings", 0, &Self::ClearSettings},
      {"SetBrowserDataEx", 3, &Self::SetBrowserDataEx},
      {"SetBrowserData", 2, &Self::SetBrowserData},
      {"CopyBrowser", 1, &Self::CopyBrowser},
      {"SetActivePage", 1, &Self::SetActivePage},
      {"Close", 0, &Self::Close},
      {"XXX", 2, &Self::XXX},
  }};
  AddRoutines<Self>(kRoutines);
}

void TUpvexInterface::Log(const std::string& text) { TransformerLog(fmt::format("{}{}", kRoutinesLogPrefix, text)); }

TfrmMain* TUpvexInterface::Window() const { return dynamic_cast<TfrmMain*>(Form()); }

// --- Settings

std::string TUpvexInterface::LoadCarrierList(const std::string& n, const TStringList& p) {
  TfrmMain* window = Window();
  if (!window) throw platform::Exception(fmt::format("{}: the main window is missing", n));
  window->CarrierList() = ReadCarrierList(*FSettings, p[0], p[1], p[2]);
  window->CarrierListToCombo();
  Log(fmt::format("Do_LoadCarrierList {} {} {} {}", n, p[0], p[1], p[2]));
  return {};
}

void TUpvexInterface::ReadSettingsList(const std::string& base, const std::string& format,
                                       const std::string& carrier) {
  TfrmMain* window = Window();
  if (!window) throw platform::Exception("ReadSettingsList: the main window is missing");
  FSettings->SetFileNameBase(base);
  const std::string section = CarrierSection(format, carrier);
  const std::vector<std::string> names = ReadSettingNames(*FSettings, section);
  window->ClearSettings();
  AppendSettings(*FSettings, *cpI(), section, names, window->SettingsList());
}

std::string TUpvexInterface::LoadSettings(const std::string& n, const TStringList& p) {
  FSettings->SetSettingsLevel({ssDefault, ssApplication, ssUser});
  ReadSettingsList(p[0], p[1], p[2]);
  Window()->SettingsListToEditor();
  Log(fmt::format("Do_LoadSettings {} {} {} {}", n, p[0], p[1], p[2]));
  return {};
}

std::string TUpvexInterface::LoadDefaults(const std::string& n, const TStringList& p) {
  const TeSettingScopes level = FSettings->SettingsLevel();
  FSettings->SetSettingsLevel({ssDefault});
  ReadSettingsList(p[0], p[1], p[2]);
  Window()->SettingsListToEditor();
  FSettings->SetSettingsLevel(level);
  Log(fmt::format("Do_LoadDefaults {} {} {} {}", n, p[0], p[1], p[2]));
  return {};
}

void TUpvexInterface::WriteSettings(const std::string& base, const std::string& format,
                                    const std::string& carrier, std::string_view mode) {
  TfrmMain* window = Window();
  if (!window) throw platform::Exception("WriteSettingsList: the main window is missing");
  window->SettingsEditorToList();
  FSettings->SetSettingsLevel({ssDefault, ssApplication, ssUser});
  WriteSettingsList(*FSettings, *cpI(), base, format, carrier, window->SettingsList(), mode);
}

std::string TUpvexInterface::SaveSettings(const std::string& n, const TStringList& p) {
  WriteSettings(p[0], p[1], p[2], "");
  Log(fmt::format("Do_SaveSettings {} {} {} {}", n, p[0], p[1], p[2]));
  return {};
}

std::string TUpvexInterface::SaveSettingsVARS(const std::string& n, const TStringList& p) {
  WriteSettings(p[0], p[1], p[2], "VARS");
  Log(fmt::format("Do_SaveSettingsVARS {} {} {} {} {}", n, p[0], p[1], p[2], "VARS"));
  return {};
}

std::string TUpvexInterface::ClearSettings(const std::string& n, const TStringList&) {
  if (TfrmMain* window = Window()) window->ClearSettings();
  Log(fmt::format("Do_ClearSettings {}", n));
  return {};
}

// --- Browsers and pages

std::string TUpvexInterface::BrowserPageBytes(std::string_view text) {
  // Made in one pass into the bytes that go to the file: the page can be as large as an answer.
  std::string wrapped;
  std::string_view page = text;
  if (FindIgnoringCase(text, "<html>") == std::string_view::npos) {
    wrapped = "<HTML><BODY STYLE=\"font-family:Arial;font-size:12\">\r\n";
    AppendWithLineBreaks(wrapped, text);
    wrapped += "\r\n</BODY></HTML>";
    page = wrapped;
  }
  // As a list of lines: every line (split at CR LF, LF or CR) ended by CR LF, in UTF-8 when
  // the page says so, else in the ANSI code page.
  const bool utf8 = DeclaresUtf8(page);
  std::string bytes;
  bytes.reserve(page.size() + page.size() / 64 + 2);
  for (std::size_t i = 0; i < page.size();) {
    const std::size_t end = page.find_first_of("\r\n", i);
    const std::string_view line = page.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    if (utf8)
      bytes += line;
    else
      bytes += platform::Utf8ToAnsi(line);
    bytes += "\r\n";
    if (end == std::string_view::npos) break;
    i = end + ((page[end] == '\r' && end + 1 < page.size() && page[end + 1] == '\n') ? 2 : 1);
  }
  return bytes;
}

void TUpvexInterface::ShowBrowserText(tk::TWebBrowser& browser, std::string_view text,
                                      std::string_view headers) {
  if (text.empty()) return;
  // Made under its final name (the browser engine takes a local file's type from its
  // extension), never in a file that someone else put in the shared temporary folder.
  const std::string folder = platform::TempFolder();
  const platform::NewFile page = platform::WriteNewFile(folder, "ZUV", ".htm", BrowserPageBytes(text));
  if (page.path.empty()) {
    std::string failure = fmt::format("No temporary file could be made for the page in {}: {}", folder, page.reason);
    // A folder that took no page takes none later in the run either: the person heard why
    // once, and the pages that follow are left out (the browser shows none rather than an
    // earlier one).
    if (failure == FPageFileFailure) {
      Log("Page left out: " + failure);
      browser.Navigate("", std::string(headers));
      ProcessMessagesOnce();
      return;
    }
    FPageFileFailure = failure;
    throw platform::Exception(failure);
  }
  browser.Navigate(page.path, std::string(headers));
  ProcessMessagesOnce();
}

std::string TUpvexInterface::SetBrowserDataEx(const std::string& n, const TStringList& p) {
  if (auto* browser = FindOwned<tk::TWebBrowser>(Form(), p[0])) ShowBrowserText(*browser, p[1], p[2]);
  Log(fmt::format("Do_SetBrowserDataEx {} {}", n, p[0]));
  return {};
}

std::string TUpvexInterface::SetBrowserData(const std::string& n, const TStringList& p) {
  if (auto* browser = FindOwned<tk::TWebBrowser>(Form(), p[0])) ShowBrowserText(*browser, p[1], "");
  Log(fmt::format("Do_SetBrowserData {} {}", n, p[0]));
  return {};
}

std::string TUpvexInterface::CopyBrowser(const std::string& n, const TStringList& p) {
  if (auto* browser = FindOwned<tk::TWebBrowser>(Form(), p[0])) {
    if (browser->CanFocus()) browser->SetFocus();
    const auto until = std::chrono::steady_clock::now() + kCopyBrowserWait;
    while (browser->Busy() && std::chrono::steady_clock::now() < until)
      PumpFor(std::chrono::milliseconds(500));
    browser->OpenInNewWindow();
    ProcessMessagesOnce();
  }
  Log(fmt::format("Do_CopyBrowser {}", n));
  return {};
}

std::string TUpvexInterface::SetActivePage(const std::string& n, const TStringList& p) {
  tk::TTabSheet* page = FindOwned<tk::TTabSheet>(Form(), p[0]);
  if (!page || !page->PageControl()) throw platform::Exception(fmt::format("TabSheet {} not valid.", p[0]));
  page->PageControl()->SetActivePage(page);
  Log(fmt::format("Do_SetActivePage {} {}", n, p[0]));
  return {};
}

std::string TUpvexInterface::Close(const std::string& n, const TStringList&) {
  Log(fmt::format("ExecuteRoutine {}", n));
  if (tk::TForm* form = Form()) form->Close();
  return {};
}

std::string TUpvexInterface::XXX(const std::string& n, const TStringList&) {
  Log(fmt::format("Do_XXX {}", n));
  return {};
}

}  // namespace zuv
