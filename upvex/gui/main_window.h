// TfrmMain: the Upvex window. In upload mode it shows the carrier list, the carrier's
// settings grid, the response and support pages and the log, and runs the upload operation
// on Connect or at start. In integration mode it is made but never shown. Every operation
// goes through the request bridge; the upload routine set fills the window's lists, grid and
// pages from the scripts. The end of a run (EndRun, also from the destructor) loads and saves
// the GLOBALS settings around the window's bounds and last carrier and stops the bridge.
//
// The window's log lines begin with "(upvexmain) " and are written only in debug mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/combo_box.h"
#include "toolkit/edits.h"
#include "toolkit/extra_controls.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"
#include "toolkit/page_control.h"
#include "toolkit/std_controls.h"
#include "toolkit/timer.h"
#include "toolkit/value_list_editor.h"
#include "toolkit/web_browser.h"
#include "upvex/gui/carrier_settings.h"
#include "upvex/gui/colour_pulse.h"

class QTimer;

namespace zuv {

class TfrmMain : public tk::TForm {
  Q_OBJECT

 public:
  explicit TfrmMain(tk::TComponent* owner = nullptr);
  // Runs the end of the run when EndRun has not (errors are reported, not raised).
  ~TfrmMain() override;

  // Upload mode: starts the bridge, loads the carrier, may connect at once, and shows the
  // window modally unless the run is silent; returns when the run is over. Without a display
  // and with the headless dialog service (nobody to close it), the window ends at once as
  // Close would end it, saying so through the dialog service.
  void Start();
  // Integration mode: starts the bridge and runs APPVAR_StartIntegration for "12345".
  void StartProcessIntegration();
  // The end of the run: GLOBALS load and save around the bounds and last carrier (unless
  // silent), temporary pages deleted when asked, the bridge stopped, the lists freed. Runs
  // once; the bridge is stopped even when an earlier step fails, and the failure passes on.
  void EndRun();

  // For the upload routines.
  TCarrierList& CarrierList() { return FCarrierList; }
  TSettingsList& SettingsList() { return FSettingsList; }
  void CarrierListToCombo();
  void SettingsListToEditor();
  void SettingsEditorToList();
  // Empties the grid, then frees the setting items (the grid never refers to a freed item).
  void ClearSettings();

  // True when the run's last Connect failed, or, without a successful Connect after it, any
  // operation of the run failed (the integration operation, also a failure that the
  // integration run showed itself; a settings load, save or defaults load, the end of the
  // run's GLOBALS load or save).
  bool RunFailed() const { return FRunFailed; }

  const std::string& CarrierID() const { return FCarrierID; }
  bool DebugMode() const { return FDebug; }
  bool Silent() const { return FSilent; }
  std::uint32_t DemoColor() const { return FDemoColor; }
  std::int32_t DemoStep() const { return FDemoStep; }
  const TColourPulse& Pulse() const { return FPulse; }

  bool IsRowReadOnly(int row) const;
  bool IsRowEncrypted(int row) const;
  bool IsRowDivider(int row) const;
  // The setting item a grid row stands for, or null.
  TUploadSetting* RowItem(int row) const;

  // Components, by the names scripts address them with.
  tk::TPanel* pnlHeader;
  tk::TLabel* lblTitle;
  tk::TLabel* lblSubtitle;
  tk::TAnimate* aniWork;
  tk::TPanel* pnlFooter;
  tk::TBevel* Bevel1;
  tk::TLabel* lblStatus;
  tk::TButton* btnClose;
  tk::TButton* btnConnect;
  tk::TPanel* Panel4;
  tk::TPageControl* pcPages;
  tk::TTabSheet* tsResponse;
  tk::TPanel* pnlResponse;
  tk::TWebBrowser* wbResponse;
  tk::TTabSheet* tsSupport;
  tk::TPanel* pnlSupport;
  tk::TWebBrowser* wbSupport;
  tk::TTabSheet* tsSettings;
  tk::TPanel* Panel1;
  tk::TComboBox* cbDescription;
  tk::TButton* btnApply;
  tk::TButton* btnDefault;
  tk::TPanel* Panel2;
  tk::TValueListEditor* vleSettings;
  tk::TMaskEdit* meEditor;
  tk::TTabSheet* tsLog;
  tk::TMemo* memLog;
  tk::TPopupMenu* pmPages;
  tk::TMenuItem* miDebug;
  tk::TTimer* tiShowDynamic;

 private:
  void CreateComponents();
  void InitializeControls();
  void WireEvents();

  // Events
  void FormShow();
  void FirstShown();
  void FormKeyDown(std::uint16_t& Key, tk::TShiftState Shift);
  void btnConnectClick(tk::TComponent* Sender);
  void btnApplyClick(tk::TComponent* Sender);
  void btnDefaultClick(tk::TComponent* Sender);
  void btnCloseClick(tk::TComponent* Sender);
  void btnCloseMouseDown(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y);
  void cbDescriptionSelect();
  void miDebugClick(tk::TComponent* Sender);
  void tsLogShow();
  void tiShowDynamicTimer();
  void wbResponseBeforeNavigate2(const std::string& URL, bool& Cancel);
  void wbResponseDocumentComplete();
  void vleSettingsDrawCell(int ACol, int ARow, tk::TRect Rect, tk::TGridDrawState State);
  void vleSettingsSelectCell(int ACol, int ARow, bool& CanSelect);
  void meEditorExit();
  void meEditorKeyDown(std::uint16_t& Key, tk::TShiftState Shift);

  // Helpers
  void LoadCarrierSettings(const std::string& carrier);
  bool ConfirmSaveChanges();
  void ApplyDemoSettings();
  void RestoreWindowPosition();
  void SaveWindowPosition();
  void SetBusyAnimation(bool on);
  void EmptyGrid();
  void LogEvent(tk::TComponent* Sender);
  // While an operation runs (its script waits in the event pump), the window's input gate
  // lets the person read the pages and close the window, nothing else.
  bool UsableWhileBusy(tk::TComponent* target) const;
  // What a refused input asked for, as its note names it; empty for a part of the window
  // that does nothing when used.
  std::string RefusedRequest(tk::TComponent* target) const;
  // A request of the user while an operation runs: said on standard error and for a while in
  // the status line.
  void RefuseWhileBusy(tk::TComponent* target);
  void ShowRefusal(const std::string& what);
  void RestoreStatusAfterRefusal();
  // The user closes the window: an operation that runs is cancelled, so the close takes
  // effect once it has ended, and the start-up shows the window no more.
  void ClosingByUser();
  void ShowCurrentCarrierInCombo();
  void NoteOutcome(bool succeeded);
  void NoteFailure();
  void SaveScreenshotWhenAsked();

  TSettingsList FSettingsList;
  TCarrierList FCarrierList;
  std::string FCarrierID;
  bool FDebug = false;
  std::uint32_t FDemoColor = 0;
  std::int32_t FDemoStep = 0;
  bool FSilent = false;
  TColourPulse FPulse;
  bool FFirstShow = true;
  bool FRunEnded = false;
  bool FRunFailed = false;
  // Set when the response browser starts a navigation; Connect clears it first.
  bool FResponseShown = false;
  // Set when the user closed the window while an operation ran.
  bool FClosedDuringOperation = false;
  // The status line while it shows a refusal: the refusal, and what it showed before.
  std::optional<std::string> FRefusalShown;
  std::string FStatusBeforeRefusal;
  QTimer* FRefusalTimer = nullptr;
};

}  // namespace zuv
