/*
 * Builds the automaton's tables from the patterns and steps through them. The constructor first
 * grows a trie whose states each keep their own edge list. It then copies those lists one after
 * another into edges_, indexed by firstEdge_, and copies the root's edges into rootEdges_ so that
 * a step from the root is a single lookup. Last, it sets each state's suffix link breadth first
 * and folds in the match lengths it inherits. NextBeyondRoot follows those suffix links at run
 * time, and every temporary list and table is wiped because it spells the patterns.
 */
#include "platform/pattern_automaton.h"

#include <algorithm>

#include "platform/secret_wipe.h"

namespace platform {

PatternAutomaton::PatternAutomaton(const std::vector<std::vector<std::uint8_t>>& patterns, std::size_t alphabet)
    : rootEdges_(alphabet, 0), matchLength_(1, 0) {
  // The trie of the patterns, each state's edges in a list of its own.
  std::vector<std::vector<Edge>> children(1);
  for (const std::vector<std::uint8_t>& pattern : patterns) {
    if (pattern.empty()) continue;
    shortest_ = std::min(shortest_, pattern.size());
    std::uint32_t state = 0;
    for (const std::uint8_t symbol : pattern) {
      const auto edge = std::find_if(children[state].begin(), children[state].end(),
                                     [symbol](const Edge& e) { return e.symbol == symbol; });
      if (edge != children[state].end()) {
        state = edge->target;
        continue;
      }
      const auto added = static_cast<std::uint32_t>(children.size());
      children.emplace_back();
      children[state].push_back({symbol, added});
      matchLength_.push_back(0);
      state = added;
    }
    // A pattern that is a prefix of another keeps its own length at its end state, and a duplicate
    // pattern writes the same value again.
    matchLength_[state] = static_cast<std::uint32_t>(pattern.size());
  }
  // Laid out flat.
  for (const Edge& edge : children[0]) rootEdges_[edge.symbol] = edge.target;
  // One entry more than there are states, so the last state's range also ends at firstEdge_[s +
  // 1].
  firstEdge_.reserve(children.size() + 1);
  for (std::vector<Edge>& list : children) {
    firstEdge_.push_back(static_cast<std::uint32_t>(edges_.size()));
    edges_.insert(edges_.end(), list.begin(), list.end());
    WipeBytes(list);
  }
  firstEdge_.push_back(static_cast<std::uint32_t>(edges_.size()));
  // Breadth first, each state's suffix from its parent's, which is shallower: a state also
  // ends the patterns its suffix ends.
  suffix_.assign(matchLength_.size(), 0);
  std::vector<std::uint32_t> queue;
  // The root's children keep suffix 0 from the assign, and rootEdges_ is already filled for Next.
  for (std::uint32_t e = firstEdge_[0]; e < firstEdge_[1]; ++e) queue.push_back(edges_[e].target);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::uint32_t state = queue[head];
    for (std::uint32_t e = firstEdge_[state]; e < firstEdge_[state + 1]; ++e) {
      const Edge& edge = edges_[e];
      suffix_[edge.target] = Next(suffix_[state], edge.symbol);
      // With patterns "abc" and "b", the state "ab" has the suffix "b", so its length becomes 1
      // and reports that "b" ends there.
      matchLength_[edge.target] = std::max(matchLength_[edge.target], matchLength_[suffix_[edge.target]]);
      queue.push_back(edge.target);
    }
  }
  WipeBytes(queue);
}

PatternAutomaton::~PatternAutomaton() {
  WipeBytes(rootEdges_);
  WipeBytes(firstEdge_);
  WipeBytes(edges_);
  WipeBytes(suffix_);
  WipeBytes(matchLength_);
}

std::uint32_t PatternAutomaton::NextBeyondRoot(std::uint32_t state, std::uint8_t symbol) const {
  for (; state != 0; state = suffix_[state])
    for (std::uint32_t e = firstEdge_[state]; e < firstEdge_[state + 1]; ++e)
      if (edges_[e].symbol == symbol) return edges_[e].target;
  // At the root, a symbol without an edge gives 0, which starts over.
  return rootEdges_[symbol];
}

}  // namespace platform
