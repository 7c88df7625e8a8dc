// The dialog service over Qt: message boxes with their icon, buttons, default button and
// title; the input query; the open-file dialog with "description|mask|..." filters. Texts
// are what the person reads: shown unchanged ("&" stays "&", markup is not interpreted).
#pragma once

#include <QString>
#include <string>

#include "platform/dialogs.h"

namespace tk {

class QtDialogService : public platform::DialogService {
 public:
  platform::ModalResult ShowMessage(const platform::MessageRequest& request) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFile(const platform::OpenFileRequest& request, std::string& fileName) override;
};

// Installs the Qt service when a display is present, the headless one otherwise.
void InstallDialogService();

// "Text files|*.txt;*.log|All|*.*" as Qt's filter list
// ("Text files (*.txt *.log);;All (*.*)").
QString QtFileFilter(const std::string& filter);

}  // namespace tk
