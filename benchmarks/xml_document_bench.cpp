// The XML document layer against libxml2 used directly: load, walk every element and save a
// generated document of about 5 MB; and a million wrappers made and released, with the
// resident memory before and after.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/xml_document.h"

namespace {

// Policies with attributes, fields and a nested address: about 5 MB.
const std::string& GeneratedDocument() {
  // Built on the first call and kept for the process; both load benchmarks call it before their
  // timing loop, so building the text is never timed.
  static const std::string text = [] {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Policies>\n";
    // Policies are appended until the text reaches 5 MiB (5,242,880 bytes), some 17,000 policies
    // of about 300 bytes each; the last one may carry it a little past the mark.
    for (int i = 0; xml.size() < 5 * 1024 * 1024; ++i) {
      xml += "\t<Policy id=\"P" + std::to_string(i) + "\" state=\"active\">\n";
      xml += "\t\t<Holder>Holder name number " + std::to_string(i) + "</Holder>\n";
      // i % 997 keeps the premium between 1000 and 1996.
      xml += "\t\t<Premium currency=\"USD\">" + std::to_string(1000 + i % 997) + ".50</Premium>\n";
      xml += "\t\t<Effective>2024-07-04</Effective>\n";
      xml += "\t\t<Address><Street>" + std::to_string(i) +
             " Main Street</Street><City>Springfield</City><Zip>12345</Zip></Address>\n";
      xml += "\t\t<Note><![CDATA[free text & more]]></Note>\n";
      xml += "\t</Policy>\n";
    }
    xml += "</Policies>\n";
    return xml;
  }();
  return text;
}

// Every element below node, through the layer's navigation; siblings are held by the sibling
// before them and released together.
void WalkLayer(zuv::TzuvXMLNode* node, std::size_t& elements, std::size_t& nameBytes) {
  ++elements;
  nameBytes += node->NodeName().size();
  zuv::TzuvXMLNode* first = node->FindFirstChildElement();
  for (zuv::TzuvXMLNode* child = first; child != nullptr; child = child->FindNextSiblingElement())
    WalkLayer(child, elements, nameBytes);
  // first is released only after the loop, since every later sibling was reached through the one
  // before it.
  node->ReleaseNode(first);
}

void WalkLibxml2(xmlNodePtr node, std::size_t& elements, std::size_t& nameBytes) {
  ++elements;
  // libxml2 names are NUL-terminated; copying into a std::string gives the length that nameBytes
  // sums.
  nameBytes += std::string(reinterpret_cast<const char*>(node->name)).size();
  for (xmlNodePtr child = xmlFirstElementChild(node); child != nullptr;
       child = xmlNextElementSibling(child))
    WalkLibxml2(child, elements, nameBytes);
}

void BM_LayerLoadWalkSave(benchmark::State& state) {
  const std::string& text = GeneratedDocument();
  std::size_t elements = 0, nameBytes = 0, written = 0;
  for (auto _ : state) {
    zuv::TzuvXMLDocument doc;
    std::istringstream in(text);
    // The istringstream copies the 5 MB text, and that copy is timed as part of the load.
    doc.LoadFromStream(&in);
    // Counts restart each pass, so the counters report one walk rather than the sum of all passes.
    elements = nameBytes = 0;
    WalkLayer(doc.DocumentElement(), elements, nameBytes);
    const std::string bytes = doc.DOMToBytes();
    written = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["bytes_in"] = static_cast<double>(text.size());
  state.counters["bytes_out"] = static_cast<double>(written);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LayerLoadWalkSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// libxml2's output callback appends each chunk to the std::string passed as context; returning len
// reports every byte as taken.
int AppendToString(void* context, const char* buffer, int len) {
  static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(len));
  return len;
}

void BM_Libxml2LoadWalkSave(benchmark::State& state) {
  const std::string& text = GeneratedDocument();
  std::size_t elements = 0, nameBytes = 0, written = 0;
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET);
    elements = nameBytes = 0;
    WalkLibxml2(xmlDocGetRootElement(doc), elements, nameBytes);
    std::string bytes;
    xmlSaveCtxtPtr save = xmlSaveToIO(AppendToString, nullptr, &bytes, "UTF-8", 0);
    xmlSaveDoc(save, doc);
    // Closing the save context flushes what it still buffers into bytes, so the size is read only
    // after this.
    xmlSaveClose(save);
    written = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
    // Freed inside the loop, so each pass pays for releasing the tree, as the layer pass does when
    // doc leaves scope.
    xmlFreeDoc(doc);
  }
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["bytes_in"] = static_cast<double>(text.size());
  state.counters["bytes_out"] = static_cast<double>(written);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Libxml2LoadWalkSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Resident set size in KiB.
double ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  // statm gives sizes in pages, the total first and the resident set second; on a failed read both
  // stay 0.
  statm >> pages >> resident;
  // Pages are counted as 4 KiB each.
  return static_cast<double>(resident) * 4.0;
}

// A million wrappers, all held at once and then released, round after round; the resident
// size after the later rounds matches the one after the first.
void BM_MillionWrappers(benchmark::State& state) {
  zuv::TzuvXMLDocument doc;
  doc.StringToDOM("<r><a/><b/></r>");
  zuv::TzuvXMLNode* root = doc.DocumentElement();
  constexpr int kWrappers = 1000000;
  auto round = [&] {
    for (int i = 0; i < kWrappers; ++i) benchmark::DoNotOptimize(root->FirstChild());
    root->ClearNodes();
    for (int i = 0; i < kWrappers; ++i) root->ReleaseNode(root->LastChild());
  };
  // One round runs before the baseline is read, so memory it leaves with the allocator is already
  // in before, and growth shows only later rounds.
  round();
  const double before = ResidentKiB();
  for (auto _ : state) round();
  const double after = ResidentKiB();
  state.counters["rss_before_kib"] = before;
  state.counters["rss_after_kib"] = after;
  state.counters["rss_growth_kib"] = after - before;
  // Each round makes a million wrappers through FirstChild and a million through LastChild.
  state.counters["wrappers_per_round"] = 2.0 * kWrappers;
}
// Ten timed rounds follow the untimed first one, so after is read after eleven rounds in all.
BENCHMARK(BM_MillionWrappers)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
