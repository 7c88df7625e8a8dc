// TUpvexInterface: the routine set through which the instruction file drives the main window.
// It reads the carrier list and a carrier's settings from the layered settings files into
// the window, publishes every setting as a run variable, writes edited settings back, shows
// texts and HTML pages in the window's browsers, switches its pages and closes it. It extends
// the UI set, whose 8 routines come first.
//
// Its log lines begin with "(iiupvex_cpi) " and are written only in debug mode.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/ui_routines.h"

namespace tk {
class TForm;
class TWebBrowser;
}  // namespace tk

namespace zuv {

class TfrmMain;
class TSettingsObj;

class TUpvexInterface : public TUIInsInterface {
 public:
  // `form` is the main window (not owned). Bound to another form, the routines that fill
  // the window's lists fail with a message naming the routine.
  explicit TUpvexInterface(tk::TForm* form);
  ~TUpvexInterface() override;

  void PopulateLists() override;

  TSettingsObj& Settings() { return *FSettings; }

  // Shows a text in the browser: a text without "<HTML>" is wrapped into a simple page
  // ("%13%" and CR LF become line breaks); the page goes into a new file of the temporary
  // folder, created as ZUVxxxx.htm (ZUV and sixteen random hexadecimal digits when that name is
  // taken), that the browser then opens with the request headers. Empty text shows nothing. A
  // page file that cannot be made fails the routine with the folder and the reason; the same
  // failure again in the run leaves the page out without a second report.
  void ShowBrowserText(tk::TWebBrowser& browser, std::string_view text, std::string_view headers);
  // The page file's bytes for a text: the page in Windows-1252 with CR LF line ends, or in
  // UTF-8 when the page itself declares that charset.
  static std::string BrowserPageBytes(std::string_view text);

 private:
  using Self = TUpvexInterface;

  TfrmMain* Window() const;
  std::string LoadCarrierList(const std::string& n, const TStringList& p);
  std::string LoadSettings(const std::string& n, const TStringList& p);
  std::string LoadDefaults(const std::string& n, const TStringList& p);
  std::string SaveSettings(const std::string& n, const TStringList& p);
  std::string SaveSettingsVARS(const std::string& n, const TStringList& p);
  std::string ClearSettings(const std::string& n, const TStringList& p);
  std::string SetBrowserDataEx(const std::string& n, const TStringList& p);
  std::string SetBrowserData(const std::string& n, const TStringList& p);
  std::string CopyBrowser(const std::string& n, const TStringList& p);
  std::string SetActivePage(const std::string& n, const TStringList& p);
  std::string Close(const std::string& n, const TStringList& p);
  std::string XXX(const std::string& n, const TStringList& p);

  void ReadSettingsList(const std::string& base, const std::string& format,
                        const std::string& carrier);
  void WriteSettings(const std::string& base, const std::string& format,
                     const std::string& carrier, std::string_view mode);
  void Log(const std::string& text);

  std::unique_ptr<TSettingsObj> FSettings;
  std::string FPageFileFailure;  // the page-file failure reported last
};

}  // namespace zuv
