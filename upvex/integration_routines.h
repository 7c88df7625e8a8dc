// The integration routine set: how instruction scripts start an integration run and hand
// integration values to the export for the agency system. A script calls InitIntegrationItem,
// AddIntegrationValue once per value, then ProcessIntegrationOutbound; values stay in the
// list until the next InitIntegrationItem.
#pragma once

#include <string>
#include <vector>

#include "engine/routine_registry.h"
#include "foundation/general.h"

namespace zuv {

class TzuvQztIntegration_cpII : public Tzuv_cpI_InstructionInterface {
 public:
  // pData is kept as the set's data; no routine reads it.
  explicit TzuvQztIntegration_cpII(void* pData = nullptr);
  ~TzuvQztIntegration_cpII() override;

  void PopulateLists() override;

  // The values handed over so far, in the order added.
  const std::vector<TNameValue>& IntegrationValues() const { return oIntItemsList; }

 private:
  using Self = TzuvQztIntegration_cpII;
  std::string ProcessIntegrationOutbound(const std::string& n, const TStringList& p);
  std::string InitIntegrationItem(const std::string& n, const TStringList& p);
  std::string AddIntegrationValue(const std::string& n, const TStringList& p);
  std::string StartIntegration(const std::string& n, const TStringList& p);
  std::string StartIntegration2(const std::string& n, const TStringList& p);

  std::vector<TNameValue> oIntItemsList;
};

}  // namespace zuv
