// Instruction files: scripts kept in an XML document. A module is an element named by a slash
// path; every element child of a module holds one statement (its whole text content).
//
// A filer gives access to one instruction file, the filer cache keeps one filer per file name
// (so each file is parsed once per engine), and a reader walks the statements of one module.
// All readers of a file share its filer; the filer's Loaded flag is cleared by a new reader,
// a new module or a new file name, and the next reader operation that needs the statements
// loads the filer's current module into that reader's own list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zuv {

class TzuvDataStorage;
class TInstructionFilerCache;

// Access to one instruction file.
class TInstructionFiler {
 public:
  explicit TInstructionFiler(TInstructionFilerCache* AOwner);
  virtual ~TInstructionFiler();
  TInstructionFiler(const TInstructionFiler&) = delete;
  TInstructionFiler& operator=(const TInstructionFiler&) = delete;

  TInstructionFilerCache* Owner() const { return FOwner; }
  bool Loaded() const { return FLoaded; }
  // Readers clear the flag so that they load the module on first use.
  void SetLoaded(bool value) { FLoaded = value; }

  virtual std::string GetScriptFileName() const = 0;
  virtual void SetScriptFileName(std::string_view AValue) = 0;
  virtual std::string GetModule() const = 0;
  virtual void SetModule(std::string_view AValue) = 0;
  virtual bool ModuleExists(std::string_view AValue) = 0;
  // One line "target=<data>" per processing instruction of the file.
  virtual const std::vector<std::string>& GetProcessingInstructions() = 0;
  // Appends the statements of module AModule.
  virtual void Read(std::string_view AModule, std::vector<std::string>& AInstructions) = 0;
  // Appends the statements of the current module and sets Loaded.
  virtual void Load(std::vector<std::string>& AInstructions) = 0;

 protected:
  TInstructionFilerCache* FOwner;
  bool FLoaded = false;
  std::string FModule;
};

// An instruction file read through an XML data storage.
class TXMLInstructionFiler final : public TInstructionFiler {
 public:
  explicit TXMLInstructionFiler(TInstructionFilerCache* AOwner);
  ~TXMLInstructionFiler() override;

  std::string GetScriptFileName() const override;
  // A name equal to the current one without regard to case changes nothing; another name
  // makes the storage read the file again on next use.
  void SetScriptFileName(std::string_view AValue) override;
  std::string GetModule() const override { return FModule; }
  // A path equal to the current one without regard to case changes nothing.
  void SetModule(std::string_view AValue) override;
  bool ModuleExists(std::string_view AValue) override;
  const std::vector<std::string>& GetProcessingInstructions() override;
  void Read(std::string_view AModule, std::vector<std::string>& AInstructions) override;
  void Load(std::vector<std::string>& AInstructions) override;

 private:
  std::unique_ptr<TzuvDataStorage> FDataStore;
};

// One filer per instruction file name (names compared without regard to case).
class TInstructionFilerCache {
 public:
  TInstructionFilerCache();
  ~TInstructionFilerCache();
  TInstructionFilerCache(const TInstructionFilerCache&) = delete;
  TInstructionFilerCache& operator=(const TInstructionFilerCache&) = delete;

  int Count() const { return static_cast<int>(FList.size()); }
  // A new XML filer for the file, positioned on the module; no check for a name already
  // present.
  TInstructionFiler* AddFiler(std::string_view AFileName, std::string_view AModule);
  // The filer of the first equal file name, or nullptr.
  TInstructionFiler* GetFilerByName(std::string_view AFileName) const;
  int GetIndex(std::string_view AName) const;  // -1 when absent
  // EListError "InstructionsBroker: Index out of bounds" outside 0..Count-1.
  TInstructionFiler* Filer(int AIndex) const;
  // EListError "EventList Error" outside 0..Count-1. The filer keeps the file name of the
  // position it replaces.
  void SetFiler(int AIndex, std::unique_ptr<TInstructionFiler> AItem);
  void Delete(int AIndex);  // index error as Filer
  void Clear();

 private:
  std::vector<std::unique_ptr<TInstructionFiler>> FList;
  std::vector<std::string> FInstructionFiles;
};

// Walks the statements of one module.
class Tzuv_cpI_Instructions {
 public:
  explicit Tzuv_cpI_Instructions(TInstructionFiler* AFiler);
  ~Tzuv_cpI_Instructions();
  Tzuv_cpI_Instructions(const Tzuv_cpI_Instructions&) = delete;
  Tzuv_cpI_Instructions& operator=(const Tzuv_cpI_Instructions&) = delete;

  bool ModuleExists(std::string_view AModule);
  void Read(std::string_view AModule, std::vector<std::string>& AInstructs);
  const std::vector<std::string>& GetProcessingInstructions();
  std::string GetScriptFileName() const;
  std::string GetModule() const;

  bool MoreInstructions();
  // The statement at the current position; EListError past the last one.
  std::string ReadCurrent();
  void GoFirst();
  void Next();

 private:
  void EnsureLoaded();

  TInstructionFiler* FFiler;
  std::int32_t FCurrentIndex = 0;
  std::vector<std::string> FValues;
};

}  // namespace zuv
