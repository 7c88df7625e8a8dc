/*
 * Implements the XML instruction filer, the cache that keeps one filer per file name and the
 * reader that walks a module's statements. The filer holds its file name in the data storage and
 * its module in FModule, clears Loaded when either changes, and sets Loaded again in Load. A
 * reader clears Loaded when it is created. Every reader operation except GetProcessingInstructions
 * and the name getters calls EnsureLoaded, which empties the reader's list and reloads it whenever
 * the flag is clear. The cache keeps filers and file names in two parallel vectors that must stay
 * in step position by position.
 */
#include "engine/instruction_file.h"

#include <fmt/format.h>

#include "engine/routine_registry.h"
#include "foundation/data_storage.h"
#include "platform/utf8.h"

namespace zuv {

// --- TInstructionFiler

TInstructionFiler::TInstructionFiler(TInstructionFilerCache* AOwner) : FOwner(AOwner) {}

TInstructionFiler::~TInstructionFiler() = default;

// --- TXMLInstructionFiler

TXMLInstructionFiler::TXMLInstructionFiler(TInstructionFilerCache* AOwner)
    : TInstructionFiler(AOwner), FDataStore(std::make_unique<TzuvDataStorage>()) {
  // Set before any name is given, so the storage treats the file as XML.
  FDataStore->SetStorageType(dstXML);
}

TXMLInstructionFiler::~TXMLInstructionFiler() = default;

std::string TXMLInstructionFiler::GetScriptFileName() const { return FDataStore->StorageName(); }

void TXMLInstructionFiler::SetScriptFileName(std::string_view AValue) {
  if (platform::utf8::SameTextAscii(AValue, FDataStore->StorageName())) return;
  FDataStore->SetStorageName(AValue);
  // Clearing Loaded makes the next reader operation load the module again from the new file.
  FLoaded = false;
}

void TXMLInstructionFiler::SetModule(std::string_view AValue) {
  if (platform::utf8::SameTextAscii(AValue, FModule)) return;
  FModule = std::string(AValue);
  FLoaded = false;
}

bool TXMLInstructionFiler::ModuleExists(std::string_view AValue) {
  return FDataStore->PathExists(AValue);
}

const std::vector<std::string>& TXMLInstructionFiler::GetProcessingInstructions() {
  return FDataStore->ProcessingInstructions();
}

// Reads any module, not only the current one, and leaves Loaded unchanged.
void TXMLInstructionFiler::Read(std::string_view AModule, std::vector<std::string>& AInstructions) {
  FDataStore->ReadValues(AModule, AInstructions);
}

void TXMLInstructionFiler::Load(std::vector<std::string>& AInstructions) {
  Read(FModule, AInstructions);
  FLoaded = true;
}

// --- TInstructionFilerCache

TInstructionFilerCache::TInstructionFilerCache() = default;

// Clear deletes from the back, so both vectors shrink together until they are empty.
TInstructionFilerCache::~TInstructionFilerCache() { Clear(); }

TInstructionFiler* TInstructionFilerCache::AddFiler(std::string_view AFileName,
                                                    std::string_view AModule) {
  // The cache owns the filer, and the returned pointer stays valid until its position is deleted,
  // replaced or cleared.
  auto filer = std::make_unique<TXMLInstructionFiler>(this);
  filer->SetScriptFileName(AFileName);
  filer->SetModule(AModule);
  FList.push_back(std::move(filer));
  // The name goes into the same position as the filer, so GetIndex results index FList directly. A
  // duplicate name adds a second entry that lookups never reach, because the search stops at the
  // first match.
  FInstructionFiles.emplace_back(AFileName);
  return FList.back().get();
}

TInstructionFiler* TInstructionFilerCache::GetFilerByName(std::string_view AFileName) const {
  const int index = GetIndex(AFileName);
  return index < 0 ? nullptr : FList[static_cast<std::size_t>(index)].get();
}

int TInstructionFilerCache::GetIndex(std::string_view AName) const {
  for (std::size_t i = 0; i < FInstructionFiles.size(); ++i)
    if (platform::utf8::SameTextAscii(FInstructionFiles[i], AName)) return static_cast<int>(i);
  return -1;
}

TInstructionFiler* TInstructionFilerCache::Filer(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError("InstructionsBroker: Index out of bounds");
  return FList[static_cast<std::size_t>(AIndex)].get();
}

void TInstructionFilerCache::SetFiler(int AIndex, std::unique_ptr<TInstructionFiler> AItem) {
  if (AIndex < 0 || AIndex >= Count()) throw EListError("EventList Error");
  FList[static_cast<std::size_t>(AIndex)] = std::move(AItem);
}

void TInstructionFilerCache::Delete(int AIndex) {
  Filer(AIndex);  // range check
  // Both vectors are erased at the same index to keep them parallel.
  FList.erase(FList.begin() + AIndex);
  FInstructionFiles.erase(FInstructionFiles.begin() + AIndex);
}

void TInstructionFilerCache::Clear() {
  while (Count() > 0) Delete(Count() - 1);
  FInstructionFiles.clear();
}

// --- Tzuv_cpI_Instructions

Tzuv_cpI_Instructions::Tzuv_cpI_Instructions(TInstructionFiler* AFiler) : FFiler(AFiler) {
  // Clearing the shared flag makes this reader's first operation load the module, even when
  // another reader loaded it before.
  FFiler->SetLoaded(false);
}

Tzuv_cpI_Instructions::~Tzuv_cpI_Instructions() = default;

void Tzuv_cpI_Instructions::EnsureLoaded() {
  // A reload leaves FCurrentIndex alone, so a reader that reloads partway through a walk keeps its
  // position in the new list.
  if (FFiler->Loaded()) return;
  // A reload replaces what an earlier load gave, so that statements never appear twice.
  FValues.clear();
  FFiler->Load(FValues);
}

bool Tzuv_cpI_Instructions::ModuleExists(std::string_view AModule) {
  EnsureLoaded();
  return FFiler->ModuleExists(AModule);
}

void Tzuv_cpI_Instructions::Read(std::string_view AModule, std::vector<std::string>& AInstructs) {
  EnsureLoaded();
  FFiler->Read(AModule, AInstructs);
}

const std::vector<std::string>& Tzuv_cpI_Instructions::GetProcessingInstructions() {
  return FFiler->GetProcessingInstructions();
}

std::string Tzuv_cpI_Instructions::GetScriptFileName() const { return FFiler->GetScriptFileName(); }

std::string Tzuv_cpI_Instructions::GetModule() const { return FFiler->GetModule(); }

bool Tzuv_cpI_Instructions::MoreInstructions() {
  EnsureLoaded();
  // Negative positions count as the end. With 3 statements, positions 0 to 2 answer true and
  // position 3 answers false.
  return FCurrentIndex >= 0 && static_cast<std::size_t>(FCurrentIndex) < FValues.size();
}

std::string Tzuv_cpI_Instructions::ReadCurrent() {
  EnsureLoaded();
  if (FCurrentIndex < 0 || static_cast<std::size_t>(FCurrentIndex) >= FValues.size())
    throw EListError(fmt::format("List index out of bounds ({})", FCurrentIndex));
  return FValues[static_cast<std::size_t>(FCurrentIndex)];
}

void Tzuv_cpI_Instructions::GoFirst() {
  EnsureLoaded();
  FCurrentIndex = 0;
}

void Tzuv_cpI_Instructions::Next() {
  EnsureLoaded();
  // There is no bound check here: stepping past the end is allowed, and only MoreInstructions and
  // ReadCurrent notice it.
  ++FCurrentIndex;
}

}  // namespace zuv
