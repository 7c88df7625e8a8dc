/*
 * Accepts an activity report posted as XML, checks its sign-on, and records the log entry it
 * carries as one line. Report parses the body, then parses the text of the report's InputStream as
 * a second document to find the LogEntry. The line is added to the in-memory list and, when a log
 * file is set, appended to that file, both under the mutex that Lines also takes.
 */
#include "activity_desk.h"

#include <fstream>

#include "sample_xml.h"

namespace sample {

namespace {

constexpr const char* kVantora = "Ferrolink/Vantora";

// The log entry's fields joined into one line; line breaks of a detail become blanks.
std::string EntryLine(xmlNode* entry) {
  std::string line;
  for (const char* field : {"Source", "Message", "Data1", "Data2", "Data3", "Data4", "DataDetail"}) {
    if (!line.empty()) line += " | ";
    line += Text(entry, field);
  }
  // Keeps each report on one line of the list and of the file: a DataDetail of "a\r\nb" becomes "a
  // b".
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

}  // namespace

TServiceAnswer TActivityDesk::Report(std::string_view body) {
  XmlDoc report = ParseXml(body);
  xmlNode* root = report ? xmlDocGetRootElement(report.get()) : nullptr;
  if (root == nullptr || std::string_view(reinterpret_cast<const char*>(root->name)) != "HarweltSoftware")
    return PlainAnswer(400, "The body is not an activity report.");
  xmlNode* vantora = Find(root, kVantora);
  // The user name must always be "logger"; the password is compared only when one was configured,
  // so an empty expected password takes any.
  if (Text(vantora, "Signon/Username") != "logger" ||
      (!FPassword.empty() && Text(vantora, "Signon/Pwd") != FPassword))
    return PlainAnswer(401, "The activity report's sign-on was refused.");
  XmlDoc entryDoc = ParseXml(Text(vantora, "InputStream"));
  xmlNode* entry = entryDoc ? Find(xmlDocGetRootElement(entryDoc.get()), "LogEntry") : nullptr;
  if (entry == nullptr) return PlainAnswer(400, "The activity report holds no log entry.");

  const std::string line = EntryLine(entry);
  std::lock_guard<std::mutex> lock(FMutex);
  FLines.push_back(line);
  // A file that cannot be opened leaves the line in memory only; the report is still answered as
  // logged.
  if (!FLogFile.empty()) std::ofstream(FLogFile, std::ios::app) << line << '\n';
  return {200, "text/xml; charset=us-ascii", "<?xml version=\"1.0\"?>\n<Result>Logged</Result>\n"};
}

std::vector<std::string> TActivityDesk::Lines() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FLines;
}

}  // namespace sample
