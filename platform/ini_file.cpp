#include "platform/ini_file.h"

#include <cerrno>
#include <cstring>
#include <list>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/exception.h"
#include "platform/files.h"
#include "platform/ini_text.h"
#include "platform/text_trim.h"

namespace platform {
// Named, not anonymous: MemIniFile::Data holds them.
namespace ini_detail {

struct Entry {
  std::string key;    // the whole line when it has no "="
  std::string value;
  bool isKey = true;
};

struct Section {
  std::string name;  // kept as first written: the index views it
  std::vector<Entry> entries;
};

}  // namespace ini_detail

using ini_detail::Entry;
using ini_detail::Section;

struct MemIniFile::Data {
  std::string fileName;
  TextEncoding encoding = TextEncoding::Ansi;
  // Where the content came through a link that a write of the file replaces (see
  // CheckWriteBack); empty when it is the file's own or was set here.
  std::string replacedLinkAt;
  // Sections in file order; the index finds one by name (any case) without a scan, so a
  // file reads in time linear in its sections. Its keys view the names held in the list,
  // whose nodes never move; every insert and erase goes through the functions below.
  std::list<Section> sections;
  std::unordered_map<std::string_view, std::list<Section>::iterator, IniNameHasher, IniNameEqual>
      index;

  Section* Find(std::string_view name) {
    auto found = index.find(name);
    return found == index.end() ? nullptr : &*found->second;
  }
  const Section* Find(std::string_view name) const {
    return const_cast<Data*>(this)->Find(name);
  }
  Section& FindOrAdd(std::string_view name) {
    if (Section* section = Find(name)) return *section;
    auto added = sections.insert(sections.end(), Section{std::string(name), {}});
    index.emplace(added->name, added);
    return *added;
  }
  void Erase(std::string_view name) {
    auto found = index.find(name);
    if (found == index.end()) return;
    auto section = found->second;
    index.erase(found);
    sections.erase(section);
  }
  void ClearSections() {
    index.clear();
    sections.clear();
  }
  static const Entry* FindKey(const Section& section, std::string_view key) {
    for (const Entry& entry : section.entries)
      if (entry.isKey && SameIniName(entry.key, key)) return &entry;
    return nullptr;
  }
};

MemIniFile::MemIniFile(std::string fileName) : data_(std::make_unique<Data>()) {
  data_->fileName = std::move(fileName);
  const std::string& name = data_->fileName;
  if (name.empty() || !PathExists(name)) return;
  if (DirectoryExists(name))
    throw FileError(fmt::format("Cannot open file \"{}\". {}", name, std::strerror(EISDIR)));
  FileRead read = ReadFileNotingLink(name);
  DecodedText decoded = DecodeFileText(read.bytes, name);
  data_->encoding = decoded.encoding;
  SetText(decoded.text);
  data_->replacedLinkAt = std::move(read.replacedLinkAt);
}

MemIniFile::~MemIniFile() = default;

const std::string& MemIniFile::FileName() const { return data_->fileName; }
TextEncoding MemIniFile::Encoding() const { return data_->encoding; }
void MemIniFile::SetEncoding(TextEncoding encoding) { data_->encoding = encoding; }

std::string MemIniFile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
  if (const Section* found = data_->Find(section))
    if (const Entry* entry = Data::FindKey(*found, key)) return entry->value;
  return std::string(defaultValue);
}

void MemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string sectionName = OneLine(section);
  std::string keyName = OneLine(key);
  Section& target = data_->FindOrAdd(sectionName);
  for (Entry& entry : target.entries) {
    if (entry.isKey && SameIniName(entry.key, keyName)) {
      // The key takes the spelling of this write, as the class library does.
      entry.key = std::move(keyName);
      entry.value = OneLine(value);
      return;
    }
  }
  target.entries.push_back(Entry{std::move(keyName), OneLine(value), true});
}

bool MemIniFile::SectionExists(std::string_view section) const {
  const Section* found = data_->Find(section);
  if (!found) return false;
  for (const Entry& entry : found->entries)
    if (entry.isKey) return true;
  return false;
}

void MemIniFile::AddSection(std::string_view section) { data_->FindOrAdd(OneLine(section)); }

bool MemIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const Section* found = data_->Find(section);
  return found && Data::FindKey(*found, key);
}

std::vector<std::string> MemIniFile::ReadSections() const {
  std::vector<std::string> names;
  names.reserve(data_->sections.size());
  for (const Section& section : data_->sections) names.push_back(section.name);
  return names;
}

std::vector<std::string> MemIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* found = data_->Find(section))
    for (const Entry& entry : found->entries)
      if (entry.isKey) keys.push_back(entry.key);
  return keys;
}

std::vector<std::pair<std::string, std::string>> MemIniFile::ReadSectionValues(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> values;
  if (const Section* found = data_->Find(section))
    for (const Entry& entry : found->entries)
      if (entry.isKey) values.emplace_back(entry.key, entry.value);
  return values;
}

void MemIniFile::EraseSection(std::string_view section) { data_->Erase(section); }

void MemIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* found = data_->Find(section);
  if (!found) return;
  for (auto it = found->entries.begin(); it != found->entries.end(); ++it) {
    if (it->isKey && SameIniName(it->key, key)) {
      found->entries.erase(it);
      return;
    }
  }
}

void MemIniFile::Clear() {
  data_->ClearSections();
  data_->replacedLinkAt.clear();
}

std::string MemIniFile::ToText() const {
  std::string text;
  for (const Section& section : data_->sections) {
    text += '[';
    text += section.name;
    text += "]\r\n";
    for (const Entry& entry : section.entries) {
      text += entry.key;
      if (entry.isKey) {
        text += '=';
        text += entry.value;
      }
      text += "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

void MemIniFile::SetText(std::string_view text) {
  Clear();
  // Room in the index for every header, so that it never grows while the text is read.
  std::size_t headers = 0;
  TextLineReader counter(text);
  for (std::string_view line; counter.Next(line);)
    if (TrimView(line).starts_with('[')) ++headers;
  data_->index.reserve(headers);
  Section* current = nullptr;
  TextLineReader reader(text);
  for (std::string_view rawLine; reader.Next(rawLine);) {
    std::string_view line = TrimView(rawLine);
    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = &data_->FindOrAdd(TrimView(line.substr(1, line.size() - 2)));
      continue;
    }
    if (!current) continue;  // lines before the first section are not read
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      current->entries.push_back(Entry{std::string(line), std::string(), false});
    } else {
      current->entries.push_back(Entry{std::string(TrimView(line.substr(0, equals))),
                                       std::string(TrimView(line.substr(equals + 1))), true});
    }
  }
}

void MemIniFile::UpdateFile() const {
  // What came through another's link is not written back in that link's place.
  CheckWriteBack(data_->fileName, data_->replacedLinkAt);
  WriteFileAtomically(data_->fileName, EncodeFileText(ToText(), data_->encoding));
}

}  // namespace platform
