/*
 * Registers five script routines by name and parameter count, each bound to a member that returns
 * an empty string. Two of the members edit the shared list oIntItemsList, and the other three
 * forward to the free integration functions of the same names.
 */
#include "upvex/integration_routines.h"

#include <array>

#include "upvex/integration_exchange_files.h"
#include "upvex/integration_run.h"

namespace zuv {

TzuvQztIntegration_cpII::TzuvQztIntegration_cpII(void* pData) {
  PopulateLists();
  SetData(pData);
}

TzuvQztIntegration_cpII::~TzuvQztIntegration_cpII() = default;

void TzuvQztIntegration_cpII::PopulateLists() {
  // The number is how many entries of p the member reads: ProcessIntegrationOutbound reads p[0]
  // only, StartIntegration2 reads p[0] to p[2].
  static constexpr std::array<TRoutineDef<Self>, 5> kRoutines{{
      {"ProcessIntegrationOutbound", 1, &Self::ProcessIntegrationOutbound},
      {"InitIntegrationItem", 0, &Self::InitIntegrationItem},
      {"AddIntegrationValue", 2, &Self::AddIntegrationValue},
      {"StartIntegration", 2, &Self::StartIntegration},
      {"StartIntegration2", 3, &Self::StartIntegration2},
  }};
  ClearRoutines();
  AddRoutines<Self>(kRoutines);
}

std::string TzuvQztIntegration_cpII::ProcessIntegrationOutbound(const std::string&,
                                                                const TStringList& p) {
  // The list is handed over but not cleared here, so calling this twice without
  // InitIntegrationItem sends the same values again.
  zuv::ProcessIntegrationOutbound(oIntItemsList, p[0]);
  return {};
}

std::string TzuvQztIntegration_cpII::InitIntegrationItem(const std::string&, const TStringList&) {
  oIntItemsList.clear();
  return {};
}

std::string TzuvQztIntegration_cpII::AddIntegrationValue(const std::string&, const TStringList& p) {
  oIntItemsList.push_back(TNameValue{p[0], p[1]});
  return {};
}

std::string TzuvQztIntegration_cpII::StartIntegration(const std::string&, const TStringList& p) {
  zuv::StartIntegration(p[0], p[1]);
  return {};
}

std::string TzuvQztIntegration_cpII::StartIntegration2(const std::string&, const TStringList& p) {
  zuv::StartIntegration(p[0], p[1], p[2]);
  return {};
}

}  // namespace zuv
