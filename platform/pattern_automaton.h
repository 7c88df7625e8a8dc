// A multi-pattern automaton (Aho-Corasick) over a small alphabet: fed a text one symbol at a
// time, it tells at each step the length of the longest pattern that ends there, so that all
// patterns are found in one pass whatever the text repeats (a symbol costs two steps of the
// automaton at most, on average over the text). Its tables spell the patterns: they are wiped
// when it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class PatternAutomaton {
 public:
  // `patterns`: sequences of symbols below `alphabet`; empty ones are left out.
  PatternAutomaton(const std::vector<std::vector<std::uint8_t>>& patterns, std::size_t alphabet);
  ~PatternAutomaton();
  PatternAutomaton(const PatternAutomaton&) = delete;
  PatternAutomaton& operator=(const PatternAutomaton&) = delete;

  // The state after `symbol` from `state`; 0 is the state before any symbol.
  std::uint32_t Next(std::uint32_t state, std::uint8_t symbol) const {
    return state == 0 ? rootEdges_[symbol] : NextBeyondRoot(state, symbol);
  }
  // The length of the longest pattern that ends in `state`; 0 for none.
  std::uint32_t MatchLength(std::uint32_t state) const { return matchLength_[state]; }
  // The length of the shortest pattern; SIZE_MAX without patterns.
  std::size_t Shortest() const { return shortest_; }

 private:
  struct Edge {
    std::uint8_t symbol;
    std::uint32_t target;
  };

  std::uint32_t NextBeyondRoot(std::uint32_t state, std::uint8_t symbol) const;

  std::vector<std::uint32_t> rootEdges_;  // by symbol; 0 where the root has none
  std::vector<std::uint32_t> firstEdge_;  // a state's edges: [firstEdge_[s], firstEdge_[s + 1])
  std::vector<Edge> edges_;
  std::vector<std::uint32_t> suffix_;  // the state of its longest proper suffix
  std::vector<std::uint32_t> matchLength_;
  std::size_t shortest_ = SIZE_MAX;
};

}  // namespace platform
